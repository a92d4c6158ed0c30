/*
 * Draws the weights submenu and runs the six weight tools on the input and output files, each
 * timed and ended with the time line. Choice 11 flips add_info_flag, which makes those tools also
 * print each record's elapsed time on the console. WeightsMenu hands the drawing and the dispatch
 * to the shared menu loop.
 */
#include "tools/weights_menu.hpp"

#include <cstdio>

#include "tools/main_d.hpp"
#include "tools/weight_tools.hpp"

namespace morvane {

namespace {

void DrawWeightsMenu() {
  WriteSubMenuHead("                Morvane Tools -weights");
  // Entry 11 shows the switch as it stands when the menu is drawn, so it reads Yes only while
  // add_info_flag is 1.
  WriteConsole("     1. Find spectrum of the linear codes \n"
               "     2. Find the minimum distance \n"
               "     3. Find the linear codes with minimum distance >= w\n"
               "     4. Find the linear codes with  fixed number of codewords with weight w\n"
               "     5. Find the linear codes with dual distance >= w\n"
               "     6. Find the number of codewords with  weight <=w \n" +
               FileNameEntry("     7. Change the infilename : \"", in_file_name) +
               FileNameEntry("     8. Change the outfilename : \"", out_file_name) +
               FileNameEntry("     9. Show infile \"", in_file_name) +
               FileNameEntry("     10. Show outfile\"", out_file_name) +
               "     11. Additional information - " + (add_info_flag == 1 ? "Yes" : "No") + "\n"
               "     12. Main menu\n");
  WriteMenuPrompt();
}

void ActWeightsMenu(Integer choice) {
  switch (choice) {
    case 1: TimedAction<std::FILE*, std::FILE*>(FindSpectrum, ToolEnd::kTimeLine); break;
    case 2: TimedAction<std::FILE*, std::FILE*>(FindMinimumDistance, ToolEnd::kTimeLine); break;
    case 3: TimedAction<std::FILE*, std::FILE*>(FindCodesMinDistance, ToolEnd::kTimeLine); break;
    case 4: TimedAction<std::FILE*, std::FILE*>(FindCodesFixedWeightCount, ToolEnd::kTimeLine); break;
    case 5: TimedAction<std::FILE*, std::FILE*>(FindCodesDualDistance, ToolEnd::kTimeLine); break;
    case 6: TimedAction<std::FILE*, std::FILE*>(CountWeightsUpTo, ToolEnd::kTimeLine); break;
    // Any value other than 1 becomes 1, so the switch always ends as 0 or 1.
    case 11: add_info_flag = add_info_flag == 1 ? 0 : 1; break;
    // Choices 7 to 10 and 12 are file entries and the return, named in the frame below, so nothing
    // runs for them here.
    default: break;
  }
}

}  // namespace

// The numbers match the drawn entries: 12 items, name changes 7 and 8, views 9 and 10, and return
// 12.
void WeightsMenu() { RunMenu(MenuFrame{12, 7, 8, 9, 10, 12, DrawWeightsMenu, ActWeightsMenu}); }

}  // namespace morvane
