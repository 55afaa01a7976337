#pragma once
// The program's start-up: the global objects in their fixed order, then the main
// body (update restart, start notice, splash window, data module, main window).

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TfrmMain;

struct TZLStartOptions {
    QString programFile;       // empty: the running program
    QString userSettingsFile;  // empty: the native user settings store
};

// One step of the start-up: what a unit creates and frees at the end of the run.
// A unit that does not exist yet has no functions; its step is skipped.
struct TZLStartupUnit {
    const char *unit;
    void (*create)();
    void (*destroy)();
};

// The unit steps in their fixed order:
//   text helpers, file and sound helpers, ZLProg (gProg, program password),
//   dates, ZLZeugnis (gZeugnisnoten, gZeugnis), ZLSchule (gSchule, gSchueler),
//   ZLTextbau (gTextbausteine), ZLEinstellungen (gOptions), the pupil query,
//   zlBrief (gBrief), word-processor view options, zlWeb (gFtp),
//   ZLDokument (gDokumente), ZLFormular (gFormularsammlung), Data.
// A later unit fills in its create/destroy functions in ZLStartup.cpp.
const std::vector<TZLStartupUnit> &ZLStartupUnits();

// Creates the globals in the fixed order. False when the program must end (wrong
// program password); every step has run all the same, so ZLFreeGlobals applies.
bool ZLCreateGlobals(const TZLStartOptions &options = TZLStartOptions());
// Frees the globals in reverse order; the program's temporary folder goes with
// gProg (a failure there is shown in a plain box).
void ZLFreeGlobals();

// Creates and frees the globals around a scope (main, tests).
class TZLGlobals {
public:
    explicit TZLGlobals(const TZLStartOptions &options = TZLStartOptions()) : FOk(ZLCreateGlobals(options)) {}
    ~TZLGlobals() { ZLFreeGlobals(); }
    TZLGlobals(const TZLGlobals &) = delete;
    TZLGlobals &operator=(const TZLGlobals &) = delete;
    bool ok() const { return FOk; }

private:
    bool FOk;
};

// Steps of the main body that later units provide: the data module dmData and the
// word-processor language module. Without a function the step is skipped.
struct TZLMainBodySteps {
    void (*createDataModule)() = nullptr;
    void (*freeDataModule)() = nullptr;
    void (*createWPLanguage)() = nullptr;
    void (*freeWPLanguage)() = nullptr;
};
TZLMainBodySteps &ZLMainBodySteps();

// The main body after the globals exist. Returns the main window to show, or
// nullptr when the program ends at once (restart after an update).
// isAdmin: TZLProg::ZLIsAdmin() in the program; tests pass their own.
std::unique_ptr<TfrmMain> ZLStartMainBody(const QStringList &arguments, bool isAdmin);
// Frees what the main body created besides the main window (data module, language module).
void ZLEndMainBody();
