#pragma once
// "Gesamtübersicht Schulabschlüsse": the pupils counted per leaving certificate
// for the school or a class, their printed list, and the transfer of each
// pupil's certificate into the report cards of the current half-year.

#include "reportcards/ZLZeugnisStapel.h"

#include <QDialog>
#include <functional>

#include "platform/report/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

// The list preview (a window of the lists) for a built-in list template over
// rows; unset: the list cannot be printed from here.
using TListenVorschau =
    std::function<void(QWidget *owner, const QString &titel, report::DataSource *zeilen, const QString &vorlage)>;
TListenVorschau &AbschluesseListenVorschau();

// Writes the certificate's label into "Abschluss@zeugnis" and in capitals into
// "AbschlussGB@zeugnis" (both emptied for a pupil without one).
void AbschlussEintragen(wp::Document &doc, const QString &code);

class TfrmUebersichtAbschluesse : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUebersichtAbschluesse(db::Connection &c, QWidget *parent = nullptr);

    // True when closed with "Schließen".
    bool execute();
    void Vorbereiten();
    // Counts for the class chosen ("Schule": every pupil who has not left); the rows listed.
    int Zaehlen();
    // The printed list of the pupils; false when there is none (said) or no preview.
    bool Drucken();
    // " Übernahme in Zeugnisse": password, read-only check, then the transfer window.
    void Uebernahme();

    QString FKlasse;

private:
    db::Connection &FDB;
    QComboBox *cbKlassen;
    ui::StringGrid *sgAbschluesse;
};

class TfrmAbschluesseInFormulare : public TfrmZeugnisStapel {
    Q_OBJECT
public:
    explicit TfrmAbschluesseInFormulare(db::Connection &c, QWidget *parent = nullptr);

    // Always false: the window has no confirming close.
    bool Execute(const QString &aKlasse);
    void Vorbereiten(const QString &aKlasse);
    // " Ausführen": asks, then writes every ticked card's certificate.
    QList<TStapelErgebnis> btAusfuehrenClick();

private:
    QComboBox *cbKlassen;
    QLabel *lbHalbjahr;
};
