/*
 * Holds the main menu of the tools program and the menu loop shared by its submenus. RunMenu
 * reloads the configuration and draws a menu until a choice in the saved range comes. It then
 * saves the configuration and either shows a file or passes the choice to the menu's act function.
 * The submenu head and file-name entry helpers give every menu the same layout.
 */
#include "tools/main_d.hpp"

#include "build_config.hpp"
#include "tools/covering_radius_menu.hpp"
#include "tools/isomorphism_menu.hpp"
#include "tools/utilities_menu.hpp"
#include "tools/weights_menu.hpp"

namespace morvane {

// This file builds only into the tools program.
static_assert(build.program == constants::Program::tools);

Integer add_info_flag = 0;

void InitMainD() { AdoptUserTimeLocale(); }

void DoneMainD() {
  structure_tally = st_string_type{};
  time_text.clear();
}

void RunMenu(const MenuFrame& menu) {
  for (;;) {
    // Runs on each outer pass, so settings changed by an action or a name change are reloaded
    // before the next drawing.
    LoadConfig('m');
    Integer choice = 0;
    for (;;) {
      menu.draw();
      ReadIntLine(choice);
      // The exit entry returns at once, without saving.
      if (choice == menu.exit_entry) return;
      if (choice == menu.in_name_entry) {
        ChangeInFileName();
      } else if (choice == menu.out_name_entry) {
        ChangeOutFileName();
      }
      // Choices outside 1..saved_range only redraw the menu; in the main menu, 10 does this.
      if (choice >= 1 && choice <= menu.saved_range) break;
    }
    SaveConfig();
    // Name changes are already done, so after saving only the reload remains.
    if (choice == menu.in_name_entry || choice == menu.out_name_entry) continue;
    if (choice == menu.show_in_entry) {
      ShowTextFile(in_file_name);
    } else if (choice == menu.show_out_entry) {
      ShowTextFile(out_file_name);
    } else if (menu.act != nullptr) {
      menu.act(choice);
    }
  }
}

void WriteSubMenuHead(const std::string& title) {
  std::string head = "\n";
  // A rule of 65 '=' characters opens every submenu head.
  head.append(65, '=');
  head += "\n\n\n\n" + title + "\n\n     " + in_file_name + "  --> " + out_file_name + "\n\n";
  WriteConsole(head);
}

std::string FileNameEntry(const std::string& text, const std::string& name) { return text + name + "\"\n"; }

void WriteMenuPrompt() { WriteConsole("\n               Choose:"); }

namespace {

void DrawMainMenu() {
  WriteConsole("\n\n\n                Morvane {Tools}    \n\n"
               "     This program find some  properties of linear codes with generator\n"
               "     matrices in file  \"" + in_file_name + "\"\n"
               "     and write the result in file  \"" + out_file_name + "\"\n"
               "\n"
               "      You can see the format of the matrices in \"Examples.hlp\"\n"
               "       kmax:" + std::to_string(lib.list_rows) + " nmax:" + std::to_string(lib.lib_nmax) +
               " maxdim:" + std::to_string(lib.maxdim) + "\n\n\n"
               "     1. Weight \n"
               "     2. Utilities \n"
               "     3. Isomorphism and authomorphism group\n"
               "     4. Covering radius\n" +
               FileNameEntry("     5. Change the infilename : \"", in_file_name) +
               FileNameEntry("     6. Change the outfilename : \"", out_file_name) +
               FileNameEntry("     7. Show infile \"", in_file_name) +
               FileNameEntry("     8. Show outfile\"", out_file_name) +
               "     9. About morv_Tools\n"
               "     10. Help\n"
               "     11. Exit\n");
  WriteMenuPrompt();
}

void ActMainMenu(Integer choice) {
  switch (choice) {
    case 1: WeightsMenu(); break;
    case 2: UtilitiesMenu(); break;
    case 3: IsomorphismMenu(); break;
    case 4: CoveringRadiusMenu(); break;
    case 9: AboutScreen(); break;
    default: break;
  }
}

}  // namespace

void MainMenu() {
  // Reset on each entry to the main menu.
  add_info_flag = 0;
  RunMenu(MenuFrame{11, 5, 6, 7, 8, 9, DrawMainMenu, ActMainMenu});
}

}  // namespace morvane
