// The dimension program's main menu, its option dialogs and the run header of the result file.
#pragma once

#include <string>

#include "field/runtime.hpp"

namespace morvane {

// Shows the menu until a run is started; then settles the previous results (emptied, or
// carried in the temporary file), writes the run header and returns. The Exit entry stops
// the process with status 0.
void DimensionExtensionMenu(Integer& count);

// Mode 1 asks on the console; mode 3 returns the block of the run header.
void DimensionWeightsDialog(Integer mode, std::string* header = nullptr);
void DimensionColumnMultiplicityDialog(Integer mode, std::string* header = nullptr);
// Asks the input and output parameters, recounts the input records, resets weights and caps.
void DimensionParametersDialog(Integer& count);

// Number of '?' characters in a file; false when it does not open.
bool CountRecordMarkers(const std::string& name, Integer& count);
// Weight list d'..n' (weights below 1 left out).
void SetDefaultWeights();

}  // namespace morvane
