#pragma once
// "Gesamtübersicht Schulempfehlungen": the recommendations of one year by school
// type for the school, per class or pupil by pupil, and the receiving schools.

#include <QDialog>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmUebersichtschulempfehlungen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUebersichtschulempfehlungen(db::Connection &c, QWidget *parent = nullptr);

    // Seams to windows of later floors; unset, their buttons stay disabled.
    struct Services {
        std::function<void(QWidget *owner, const QString &kategorie)> Druckzentrale;
        std::function<void(QWidget *owner)> Einstellungen; // the settings at their recommendations tab
    };
    static Services &services();

    bool execute();
    // Opening without showing (tests).
    void Vorbereiten();
    void FillTabellen();
    // Prints a grid in portrait on the printer the user chooses; a failure is said.
    bool DruckeTabelle(bool schulen);
    void KopiereTabelle(bool schulen);

private:
    void fillSchule(bool prozent);
    void fillKlassen(bool auslaender, bool prozent);
    void fillKlasse(const QString &klasse, bool auslaender);
    void fillSchulen();

    db::Connection &FDB;
    QComboBox *cbSchuljahr, *cbKlassen;
    QCheckBox *cbAuslaender, *cbProzent;
    ui::StringGrid *sg, *sgSchulen;
    QLabel *lbTitel, *lbHinweis;
    QPushButton *btPrint, *btPrintTabelle, *btSLEOptions, *btHilfe, *btClose;
    QMenu *pmnuPrint;
};
