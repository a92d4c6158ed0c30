/*
 * Draws the utilities submenu and maps choices 1 to 4 to the basis, systematic-form, dual-code and
 * random-code tools, each run untimed on the input and output files. UtilitiesMenu hands the
 * drawing and the dispatch to the shared menu loop.
 */
#include "tools/utilities_menu.hpp"

#include "tools/main_d.hpp"
#include "tools/utilities.hpp"

namespace morvane {

namespace {

void DrawUtilitiesMenu() {
  WriteSubMenuHead("                Morvane Tools -Utilities");
  // The file entries show the current in_file_name and out_file_name each time the menu is drawn.
  WriteConsole("     1. Find the Basis\n"
               "     2. Systematic form\n"
               "     3. Dual code\n"
               "     4. Random code\n" +
               FileNameEntry("     5. Change the infilename : \"", in_file_name) +
               FileNameEntry("     6. Change the outfilename : \"", out_file_name) +
               FileNameEntry("     7. Show infile \"", in_file_name) +
               FileNameEntry("     8. Show outfile\"", out_file_name) +
               "     9. Main menu\n");
  WriteMenuPrompt();
}

void ActUtilitiesMenu(Integer choice) {
  switch (choice) {
    case 1: UntimedAction<std::FILE*, std::FILE*>(FindBasis); break;
    // The systematic form and the dual code write no summary: their output is never read.
    case 2: UntimedAction<std::FILE*, std::FILE*>(ToSystematicForm, true, false); break;
    case 3: UntimedAction<std::FILE*, std::FILE*>(DualCode, true, false); break;
    case 4: UntimedAction<std::FILE*, std::FILE*>(RandomCodes, false); break;  // reads nothing from the input
    // Choices 5 to 9, the file entries and the return, do nothing here.
    default: break;
  }
}

}  // namespace

// The numbers match the drawn entries: the last item, the two name changes, the two file views and
// the main-menu return.
void UtilitiesMenu() { RunMenu(MenuFrame{9, 5, 6, 7, 8, 9, DrawUtilitiesMenu, ActUtilitiesMenu}); }

}  // namespace morvane
