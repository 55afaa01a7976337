#pragma once
// The main window's commands whose windows and routines exist. app/Wiring.cpp
// registers them by the names of the controls that run them.

#include "app/fmain.h"
#include "records/fSchuelerdaten.h"

class QString;

namespace MainCommands {

// Runs a window command; the view is refreshed afterwards, also when it fails.
template <class Run> void thenRefresh(TfrmMain &w, Run run)
{
    try {
        run();
    } catch (...) {
        w.RefreshView();
        throw;
    }
    w.RefreshView();
}

// The reload steps inside the wait window "Daten aktualisieren"; the view is
// refreshed afterwards, also when a step fails.
void dataReload(TfrmMain &w, const std::function<void()> &steps);

// The current pupil's ID; -1 (a new pupil) when the list is empty.
int currentPupilId(const TfrmMain &w);
// The pupil data window over the main window's pupil list.
void openPupilWindow(TfrmMain &w, int pid, TfrmSchuelerdaten::Page page, bool reloadWhenSaved);
void startUrl(const QString &url);
// Locks or frees every pupil of the pupil class choice, or every report card of the
// report-card class choice in the current half-year.
void lockAll(TfrmMain &w, bool reportCards, bool lock);

void acDatenblattExecute(TfrmMain &w);
void btSuchenClick(TfrmMain &w);
void pmnuCHSchuelerdatenClick(TfrmMain &w);
void btGruppenClick(TfrmMain &w);
void acSchuldatenExecute(TfrmMain &w);
void pmnuZeugnisDruckeinstellungenClick(TfrmMain &w);
void pmnuEigeneFormulareExportClick(TfrmMain &w);
void pmnuEigeneFormulareImportClick(TfrmMain &w);
void pmnuFormulareLoeschenClick(TfrmMain &w);
void pmnuImportKV6Click(TfrmMain &w);
void btUpdatesClick(TfrmMain &w);
void pmnuFormulareInstallierenClick(TfrmMain &w);
void btFernwartungClick(TfrmMain &w);
void pmnuPrintMarkSetClick(TfrmMain &w);
void pmnuSchuelerLockClick(TfrmMain &w);
void pmnuZLockClick(TfrmMain &w);
void pmnuZeugnisChangeSIDClick(TfrmMain &w);
void pmnuZeugnisseUpdateSNRClick(TfrmMain &w);

} // namespace MainCommands
