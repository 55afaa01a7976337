#pragma once
// Interim report cards of a pupil: frozen copies of the card open in the
// report-card window, kept in the pupil's documents under "Zwischenzeugnis", as
// PDF (unchangeable) or as a text document that can be loaded back.

#include <QDialog>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmZeugnis;
class TZLDokumente;

class TfrmZwischenzeugnis : public QDialog {
    Q_OBJECT
public:
    TfrmZwischenzeugnis(TfrmZeugnis &zeugnis, TZLDokumente &dokumente, QWidget *owner = nullptr);
    ~TfrmZwischenzeugnis() override;

    // Shows the window for the pupil; always -1.
    int Execute(int ASID);
    // Everything Execute does before showing: format preset, list filled.
    void Vorbereiten(int ASID);

    // The format stored by "Zwischenzeugnis speichern" ("PDF" or "WDT"), kept for the run.
    static QString &Format();

    void btSpeichernClick();
    void Anzeigen();
    bool Laden();
    bool Loeschen();
    void FillList();
    int currentID() const;
    QString currentTyp() const;

protected:
    void done(int r) override;

private:
    TfrmZeugnis &FZeugnis;
    TZLDokumente &FDok;
    int FPID = -1;
    ui::StringGrid *sgDokumente;
    QRadioButton *rbPDF, *rbText;
    QPushButton *btSpeichern, *btAnzeigen, *btLaden, *btClose;
    QAction *acAnzeigen, *acLaden, *acLoeschen;
};
