#pragma once
// The update window: checks for a new program version (and opens the download
// page; nothing downloaded is run), template download, templates from a ZIP file,
// the template folder and the maker's news page.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmUpdates : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpdates(QWidget *parent = nullptr);
    // True when closed with " Schließen".
    bool execute();

    void ProgUpdate();
    void FormulareDownload();
    void FormulareAusZIP();

protected:
    void reject() override; // the window closes only through " Schließen"

private:
    void setActionsEnabled(bool enabled);

    QLabel *lbVersion;
    QLabel *lbHinweis;
    QPushButton *btProgUpdate;
    QPushButton *btFormulareDownload;
    QPushButton *btFormulareZIP;
    QPushButton *btFormularordner;
    QPushButton *btNeuerungen;
    QPushButton *btSchliessen;
};

// Templates from a ZIP file: administrator gate, question, file choice, install.
// True when templates were installed; the caller says so.
bool ZLFormulareAusZIP(QWidget *owner);

// Writes an event text into the log rows of the settings store (key: date and minute).
void ZLProtokoll(const QString &text);
