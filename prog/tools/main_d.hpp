// The tools program: main menu, the frame every menu follows, sub-menus and tool drivers.
#pragma once

#include <string>

#include "field/tables.hpp"
#include "tools/tool_files.hpp"

namespace morvane {

// "Additional information" switch of the weights menu; 0 when MainMenu starts.
extern Integer add_info_flag;

void InitMainD();
void DoneMainD();
// Main procedure: the main menu until the user leaves.
void MainMenu();

// A menu of the program. The frame loads the configuration, draws the menu, reads the
// choice and, for a choice in 1..saved_range, saves the configuration and acts; a choice
// outside redraws the menu without reloading. The name and show entries are served by the
// frame itself; act gets every other choice in 1..saved_range.
struct MenuFrame {
  Integer exit_entry;
  Integer in_name_entry, out_name_entry;
  Integer show_in_entry, show_out_entry;
  Integer saved_range;
  void (*draw)();
  void (*act)(Integer choice);
};
void RunMenu(const MenuFrame& menu);

// Layout pieces of the sub-menus: the head (an empty line, 65 "=", three empty lines, the
// title, an empty line, "     " in " --> " out, an empty line), a file-name entry (its
// text ends with a double quote; the name and a closing one follow) and the prompt.
void WriteSubMenuHead(const std::string& title);
std::string FileNameEntry(const std::string& text, const std::string& name);
void WriteMenuPrompt();

}  // namespace morvane
