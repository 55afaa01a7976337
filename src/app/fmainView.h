#pragma once
// The main window's view as a pure function of the program's state: the window
// computes a TMainViewInput from gProg, the data module, the school record and
// the database settings, and applies the resulting TMainViewState to its widgets.
// Every switch-dependent element gets a value both ways, so a database without
// feature switches opened after one with them shows everything again.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

// Ribbon page names.
namespace mainpage {
inline const QString Schule = QStringLiteral("advPageSchule");
inline const QString Schueler = QStringLiteral("AdvPageSchueler");
inline const QString Zeugnis = QStringLiteral("AdvPageZeugnis");
inline const QString Notensammlung = QStringLiteral("AdvPageNotensammlung");
inline const QString Hilfe = QStringLiteral("AdvPageHilfe");
} // namespace mainpage

struct TMainViewInput {
    QString dataBase;    // the current or last used database (gProg->FDataBase)
    bool dbOpen = false; // connected and both pupil and report-card tables usable
    QString progName;
    bool portable = false;
    QDate today;
    QString sessionKind; // "L" or "R"
    QString dbFolder;
    QString serverAddress;
    QString serverDatabase;
    bool admin = false; // administrator session open
    QString page;       // active ribbon page

    QString groupWord;
    QString schulname1;
    QString bundeslandName;
    QString schuljahr;
    int halbjahr = 0;
    QDate zeugnisausgabe;

    int pupilCount = 0; // pupils that pass the class filter
    QString pupilIndex; // index name of the pupil order ("ixName", "" = primary)
    bool zeugnisActive = false;
    int zeugnisCount = 0;
    QString zeugnisIndex;
    QString zeugnisKlasse; // text of the report-card class choice

    bool readOnly = false;
    bool datenaustauschAus = false;
    bool schulempfehlungAus = false;
    bool fehlzeitenVWAus = false;
    bool formularBearbeitenAus = false;
    bool notensammlungAus = false;
    bool schuelerRO = false;
};

struct TMainViewState {
    enum class LocationIcon { None, Local, Network };

    QString caption;
    QStringList visiblePages;     // ribbon pages with a tab
    QString currentPage;          // empty: leave the ribbon's page as it is
    QString sheet;                // the page-control sheet to show
    QHash<QString, bool> visible; // widgets, ribbon groups and buttons, actions, menu items by name
    QHash<QString, bool> enabled;
    QHash<QString, QString> text; // labels by name
    QString panels[5];
    bool panel2Bold = false;
    bool panel3Icon = false;
    LocationIcon panel4Icon = LocationIcon::None;
    QString panel4HintTitle;
    QString groupHeader; // header of the class columns of both grids; empty: unchanged
};

TMainViewState ComputeMainView(const TMainViewInput &in);

// " sortiert nach ..." for an index name; report-card indexes also read "Schueler" as "SID".
QString SortPanelText(const QString &indexName, bool reportCards);
