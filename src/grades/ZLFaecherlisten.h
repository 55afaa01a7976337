#pragma once
// Named column lists of the grade table and the conference overview: the
// built-in lists per state, keys read from a template's fields, and the text
// file of named lists ("name=list" per line, Windows-1252).

#include <QString>
#include <QStringList>

enum class TFaecherlistenArt { Zensurentabelle, Zensurenuebersicht };

// The built-in lines "name=list" for the state: for the grade table the two
// lines of every state, then the state's own; for the overview the state's own.
QStringList FaecherlistenVorgaben(TFaecherlistenArt art, const QString &bundesland);

// The column list a template's merge-field names give (empty when none counts).
QString SpaltenlisteAusFeldnamen(TFaecherlistenArt art, const QStringList &feldnamen);

// The name of a line (before the first "=") and its list (after it).
QString FaecherlisteName(const QString &zeile);
QString FaecherlisteSpalten(const QString &zeile);

// Reads a file of named lists; false with a German reason (nothing read) when it is none.
bool FaecherlistenLesen(const QString &datei, QStringList &zeilen, QString *fehler = nullptr);
// The same for the file's bytes (the check the reader runs).
bool FaecherlistenAusDaten(const QByteArray &daten, QStringList &zeilen, QString *fehler = nullptr);
bool FaecherlistenSchreiben(const QString &datei, const QStringList &zeilen, QString *fehler = nullptr);
