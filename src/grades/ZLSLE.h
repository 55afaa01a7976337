#pragma once
// School-career recommendations counted per school type for one recommendation
// year: trend conference, parents' wish, recommendation and transfer, and the
// transfers split by the recommendation given. The lists' "SLE" variables read them.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/db/Fwd.h"

// The school types counted, in the order of the counts below.
enum TSLEArt { SLE_HS, SLE_RS, SLE_GY, SLE_OBS, SLE_IGS, SLE_SO, SLE_WH, SLE_ArtAnzahl };

struct TSLEGruppe {
    int Gesamt = 0;
    int Art[SLE_ArtAnzahl] = {}; // HS, RS, GY, OBS, IGS, SO (derived), WH
};

struct TSLEStatistik {
    // What the figures were computed for; empty Schuljahr: never computed.
    QString Schuljahr;
    bool NurAuslaender = false;

    TSLEGruppe TR, EW, SE, UG; // trend conference, parents' wish, recommendation, transfer
    int TR_unklar = 0;         // trend votes that are none of HS, RS, GY
    // Transfers by recommendation: [transfer type][recommended HS, RS, GY].
    int UG_Empfehlung[SLE_ArtAnzahl][3] = {};
};

extern TSLEStatistik gSLEStatistik;   // all pupils
extern TSLEStatistik gSLEStatistikAL; // pupils of non-German nationality

// One receiving school of the recommendations overview.
class TStat_Schulen {
public:
    QString Schulname;
    int AnzEW = 0; // pupils whose parents wish this school
    int AnzAM = 0; // pupils registered there
};

// --- the recommendations overview
// A count cell: the count (empty for 0), or in percent mode its share of base
// (empty when not above 0 or the base is 0).
QString SLEZelle(int anzahl, int basis, bool prozent);

// One class of a recommendation year: pupils, recommendations by type (IGS
// counted as GE), SO the pupils without any of the five, and transfers marked as repetition.
struct TSLEKlasse {
    QString Klasse;
    int Anzahl = 0, HS = 0, RS = 0, GY = 0, OBS = 0, GE = 0, WH = 0;
    int SO() const { return Anzahl - HS - RS - GY - OBS - GE; }
};
// By class in class order; db::Error passes through.
QList<TSLEKlasse> SLEKlassen(db::Connection &c, const QString &schuljahr, bool nurAuslaender);

struct TSLESchueler {
    int ID = 0;
    QString Name, Vorname, Schulempfehlung, TR, EW, AM;
};
// The pupils of a class with their four decisions, ordered by recommendation,
// then (with nachGeschlecht) sex, then name; db::Error passes through.
QList<TSLESchueler> SLESchuelerKlasse(db::Connection &c, const QString &schuljahr, const QString &klasse,
                                      bool nurAuslaender, bool nachGeschlecht);

// The receiving schools: those the parents wish in name order, then the schools
// named only as transfers in name order. Names compare exactly.
QList<TStat_Schulen> SLESchulen(db::Connection &c, const QString &schuljahr);

// A pupil's nationality is foreign when it is known and neither "D" nor "DE".
bool SLEAuslaender(const QVariant &staat);

// Counts the year's recommendations into stat, cleared first so that a failure
// never leaves figures of two computations; db::Error passes through.
void CalcSLEStatistik(db::Connection &c, const QString &schuljahr, bool nurAuslaender, TSLEStatistik &stat);

// The text a list prints for a variable of group "SLE" (compared without regard
// to case); "--" for a name that is none of them. current is not used.
QString SLEStatistikValue(const QString &name, const QVariant &current = QVariant());
// The variable names in the order they are compared.
const QStringList &SLEStatistikNamen();
