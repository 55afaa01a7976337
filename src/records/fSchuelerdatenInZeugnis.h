#pragma once
// Copies a pupil's current master data into his stored report card of one
// school year and half-year, stores it and shows the document.

#include <QDate>
#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/wp/Fwd.h"

class TfrmSchuelerdatenInZeugnis : public QDialog {
    Q_OBJECT
public:
    TfrmSchuelerdatenInZeugnis(db::Connection &c, QWidget *parent = nullptr);

    bool FFehlzeitenAktualisieren = false;
    bool FFaecherAktualisieren = false;
    QDate FFehlzeitenADatum, FFehlzeitenEDatum;

    // Entry point of the pupil window: copies and, when the report card was
    // stored, shows it. True when the window was closed with OK.
    bool execute(int ASID, const QString &ASchuljahr, int AHalbjahr);
    // The copy itself: true when the report card was found and stored again.
    // Refuses (message, nothing changed) a read-only database, a locked pupil or
    // report card and a document that cannot be loaded.
    bool DatenUebernehmen(int ASID, const QString &ASchuljahr, int AHalbjahr);
    const wp::Document &document() const;

private:
    db::Connection &FDB;
    wp::Editor *wpt;
};
