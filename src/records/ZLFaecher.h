#pragma once
// The school's subjects and data fields (table Faecher): one subject record,
// the pick list, counts and the built-in sample list.

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/db/Fwd.h"

struct TZLFach {
    bool M = false;
    int ID = -1;
    QString Name;
    QString Bezeichnung;
    QString Bemerkung;
    QString Gruppe;
    int FeldArt = -1;
    bool MTextfeld = false;
    bool MNotenfeld = false;
    bool MAnkreuzfeld = false;
    bool MEpochalfach = false;
    QString MKurse;
    QString Kursbezeichnungen;
    void Clear() { *this = TZLFach(); }
};

// One entry of a subject pick list and the row it stands for.
struct TFachEintrag {
    QString Text;
    int ID = -1;
};

// Reads the subject with this code (without regard to case) or, for an empty
// code, this ID. No match gives an empty record with ID 0; false after a
// database error (shown as "Fehler beim Lesen der Fachdaten").
bool LoadFach(db::Connection &c, TZLFach &fach, int AID, const QString &AName);
int CountFaecher(db::Connection &c, const QString &AGruppe);
// Long names of older templates' text fields to their codes.
QString FachKZFromName(const QString &AName);
// The active subjects (all when none is active) as "Code = Label [Group]", the
// first entry ahead; false and an empty list when the table is empty.
bool FillFaecherListe(db::Connection &c, QList<TFachEintrag> &list, const QString &AErsterEintrag);
// The lines of a built-in list ("TXT_VorgabeFAECHER"); empty when unknown.
QStringList FaecherVorgabeLines(const QString &AResName);
// Replaces the whole table by a built-in list in one transaction; the number of
// subjects stored, -1 when nothing was changed (unknown list or database error).
int LoadFaecherVorgabe(db::Connection &c, const QString &AResName);
