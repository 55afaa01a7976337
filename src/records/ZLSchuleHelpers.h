#pragma once
// School-year and grade-level arithmetic, code labels, grade texts and the
// code tables with which the pupil imports turn other programs' values into ours.

#include "core/ZLText.h"

#include <QDate>
#include <QString>
#include <QStringList>

// School years and grade levels
int SchuljahrToJahr(const QString &schuljahr);
QString JahrToSchuljahr(int startJahr);
int SchulbesuchsjahrFromDatum(int startJahr, const QDate &einschuldatum);
int SchulbesuchsjahrFromJahr(int startJahr, int einschuljahr);
void SchuljahrListe(QStringList &liste, int vonJahr, int bisJahr, bool aktuellesDazu);
QDate SchuljahrBeginFromJahr(const QString &jahr);

// Labels and words
QString AbschlussBezeichnung(const QString &code);
QString SchulformBezeichnung(const QString &code);
QString GeschlechtsformText(const QString &paar, const QString &geschlecht);
QString SchulzweigBezeichnung(const QString &schulform);
QString BundeslandName(const QString &code);
QString ErziehungsberechtigterArtText(const QString &code);

// Grade texts
int NoteToInt(const QString &note);
double NoteToFloat(const QString &note);
QString NoteToText(const QString &note, bool worte, bool kuerzel);
QString NoteFromBuchstabe(const QString &text);
QString VerhaltenToNote(const QString &feld, const QString &satz, int stufenFormat);

// Import code tables
QString KonfessionKZFromText(const QString &text);
QString ReliUnterrichtKZFromText(const QString &text);
QString StaatKZFromText(const QString &text);
QString SchulformKZFromStatistik(const QString &schluessel);
QString SpracheKZFromNummer(const QString &text);
QString SchulformKZFromNummer(int schluessel);
QString GeschlechtFromXML(const QString &text);
QString StaatKZFromName(const QString &name);
QString KonfessionKZFromName(const QString &name);
QString AbschlussKZFromName(const QString &name);
QString EmpfehlungKZFromXML(const QString &text);
