#pragma once
// The one place that wires the program together: which window or routine answers
// each seam of the data module and the subsystem folders, and which command each
// control of the main window runs. A seam left unset keeps its command disabled.

class TdmData;

// The data module's steps and windows that live above the core; set when the
// data module is created.
void WireDataModule(TdmData &data);
// Everything else: the school choice, the subsystems' seams and the main window's
// commands. Set once the data module exists, before the main window is created.
void WireProgram();
// The main window's command table, by the names of the controls that run them.
void RegisterMainCommands();
