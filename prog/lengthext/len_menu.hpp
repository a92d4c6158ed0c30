// The length program's main menu, its option dialogs and the run header of the result file.
#pragma once

#include <ostream>

#include "field/runtime.hpp"

namespace morvane {

// Shows the menu until a run is started (entry 1, or 11 in the GF(2) build), then settles the
// previous results (delete question, temporary file) and writes the run header; the exit
// entry stops the process with status 0. count: number of input codes.
void LengthExtensionMenu(Integer& count);

// Mode 1 asks on the console; mode 3 writes the dialog's block of the run header.
void LengthWeightsDialog(Integer mode, std::ostream& result);
void EvenWeightsDialog();
void LengthColumnMultiplicityDialog(Integer mode, std::ostream& result);
void LengthParametersDialog(Integer& count);
void FirstRowOnesDialog();

// Sets extension_mode and first_input_column from the current parameters.
void ComputeExtensionMode();
// The run header of the current settings (as written at the top of the result file).
void WriteRunHeader(std::ostream& result, Integer count);

}  // namespace morvane
