/*
 * Draws the covering-radius submenu and passes its choices to the shared menu loop in RunMenu.
 * Entry 1 runs the covering-radius tool on every input record in mode 1, and entry 2 runs it in
 * mode 3. Both runs are timed, then end with a time line and a wait. Entries 3 to 6 change or show
 * the file names and are handled by the frame.
 */
#include "tools/covering_radius_menu.hpp"

#include "tools/covering_radius.hpp"
#include "tools/main_d.hpp"

namespace morvane {

namespace {

void DrawCoveringRadiusMenu() {
  WriteSubMenuHead("                Morvane Tools - covering radius");
  WriteConsole("     1. Find the covering radius of the linear codes \n"
               "     2. Find the linear codes with covering radius <= r\n" +
               FileNameEntry("     3. Change the infilename : \"", in_file_name) +
               FileNameEntry("     4. Change the outfilename : \"", out_file_name) +
               FileNameEntry("     5. Show infile \"", in_file_name) +
               FileNameEntry("     6. Show outfile\"", out_file_name) +
               "     7. Main menu\n");
  WriteMenuPrompt();
}

// Choices 8 to 10 have no entry: the frame saves and reloads the configuration only.
void ActCoveringRadiusMenu(Integer choice) {
  switch (choice) {
    case 1:
      TimedAction<std::FILE*, std::FILE*>([](std::FILE*& in, std::FILE*& out) { CoveringRadius(in, out, 1); },
                                          ToolEnd::kTimeLineAndWait);
      break;
    case 2:
      // Entry 2 passes mode 3, so CoveringRadius asks for a bound and keeps only the codes whose
      // lightest coset words never exceed it.
      TimedAction<std::FILE*, std::FILE*>([](std::FILE*& in, std::FILE*& out) { CoveringRadius(in, out, 3); },
                                          ToolEnd::kTimeLineAndWait);
      break;
    default: break;
  }
}

}  // namespace

void CoveringRadiusMenu() {
  // The frame numbers are: exit entry 7, name entries 3 and 4, show entries 5 and 6, and 10 as the
  // last choice that saves the configuration.
  RunMenu(MenuFrame{7, 3, 4, 5, 6, 10, DrawCoveringRadiusMenu, ActCoveringRadiusMenu});
}

}  // namespace morvane
