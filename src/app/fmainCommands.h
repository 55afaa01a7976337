#pragma once
// The main window's commands whose windows and routines exist, registered by
// the names of the controls that run them. Called once after the data module
// exists and before the main window is created.

void RegisterMainCommands();
