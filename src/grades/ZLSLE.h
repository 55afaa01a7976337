#pragma once
// School-career recommendations counted per school type for one recommendation
// year: trend conference, parents' wish, recommendation and transfer, and the
// transfers split by the recommendation given. The lists' "SLE" variables read them.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Connection;
}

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
