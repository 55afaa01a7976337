#include "app/fmainView.h"

#include "core/ZLDatum.h"
#include "core/ZLText.h"

QString SortPanelText(const QString &indexName, bool reportCards)
{
    if (indexName.isEmpty())
        return QStringLiteral(" sortiert nach SID");
    QString s = indexName;
    const int ix = s.indexOf(QLatin1String("ix"));
    if (ix >= 0)
        s.replace(ix, 2, QStringLiteral(" sortiert nach "));
    s.replace(QLatin1String("SchuelerNr"), QLatin1String("SNR"));
    if (reportCards)
        s.replace(QLatin1String("Schueler"), QLatin1String("SID"));
    return s;
}

TMainViewState ComputeMainView(const TMainViewInput &in)
{
    TMainViewState v;
    auto show = [&v](const QString &name, bool on) { v.visible.insert(name, on); };
    auto enable = [&v](const QString &name, bool on) { v.enabled.insert(name, on); };
    auto setText = [&v](const QString &name, const QString &t) { v.text.insert(name, t); };

    // Last database on the start page.
    show(QStringLiteral("pnLastFile"), !in.dataBase.isEmpty());
    setText(QStringLiteral("lbLastFileName"),
            in.dataBase.isEmpty() ? QString() : in.dataBase + QStringLiteral(" öffnen"));

    const bool open = in.dbOpen;
    for (const char *item : {"mnuMainSchuleSchliessen", "mnuMainDatenaustausch", "mnuMainDrucken"})
        show(QLatin1String(item), open);

    if (!open) {
        v.visiblePages = {mainpage::Hilfe};
        v.currentPage = mainpage::Hilfe;
        v.sheet = QStringLiteral("tbsStart");
        v.caption = in.progName + QStringLiteral(" - [Schule auswählen]");
        setText(QStringLiteral("lbHilfeDatenbank"), QString());
        show(QStringLiteral("dbgDaten"), false);
        show(QStringLiteral("dbgZeugnisse"), false);
        return v;
    }

    v.visiblePages = {mainpage::Schule, mainpage::Schueler, mainpage::Zeugnis, mainpage::Hilfe};
    const QString label = in.groupWord + QLatin1Char(' ');
    setText(QStringLiteral("lbKlasseSchueler"), label);
    setText(QStringLiteral("lbKlasseZeugnis"), label);
    v.groupHeader = in.groupWord;
    v.panels[0] = QLatin1Char(' ') + FormatDateText(QDateTime(in.today, QTime()), QStringLiteral("d.m.yyyy"));

    const bool remote = in.sessionKind == QLatin1String("R");
    if (remote) {
        setText(QStringLiteral("lbHilfeDatenbank"),
                in.serverAddress + QStringLiteral("  -  ") + in.serverDatabase);
        v.panels[4] = QStringLiteral("[N]");
        v.panel4HintTitle = QStringLiteral("Netzwerkdatenbank");
        v.panel4Icon = TMainViewState::LocationIcon::Network;
    } else {
        setText(QStringLiteral("lbHilfeDatenbank"), in.dbFolder);
        v.panels[4] = QStringLiteral("[L]");
        v.panel4HintTitle = QStringLiteral("Lokale Datenbank");
        v.panel4Icon = TMainViewState::LocationIcon::Local;
    }
    if (in.admin) {
        v.panels[2] = QStringLiteral("ADMIN");
        v.panel2Bold = true;
    }
    v.caption = QLatin1Char(' ') + in.progName +
                (in.portable ? QStringLiteral(" P - [") : QStringLiteral(" - [")) + in.dataBase +
                QLatin1Char(']');

    // School sheet.
    setText(QStringLiteral("lbSchulname"), in.schulname1);
    setText(QStringLiteral("lbSchuleLand"), in.bundeslandName);
    const QString halbjahr =
        in.schuljahr + QStringLiteral("  ") + QString::number(in.halbjahr) + QStringLiteral(". Halbjahr");
    setText(QStringLiteral("lbSchuljahr"), halbjahr);
    const bool issueDate = in.zeugnisausgabe.isValid() && in.zeugnisausgabe > QDate(1900, 1, 9);
    setText(QStringLiteral("lbZeugnisausgabe"),
            issueDate ? QStringLiteral("Zeugnisausgabe: ") +
                            DateToStrDef(in.zeugnisausgabe, QStringLiteral("dddd dd.mm.yyyy"))
                      : QString());

    // Pupil sheet.
    const bool pupils = in.pupilCount > 0;
    show(QStringLiteral("dbgDaten"), pupils);
    show(QStringLiteral("AdvTBDokumentation"), pupils);
    show(QStringLiteral("AdvTBPrint"), pupils);
    show(QStringLiteral("AdvTBHilfsmittelSchueler"), pupils && !in.schuelerRO);
    show(QStringLiteral("btDeleteSchueler"), pupils);
    enable(QStringLiteral("acZeugnis"), pupils);
    enable(QStringLiteral("btZensurentabelleSchueler"), pupils);

    // Report-card sheet.
    setText(QStringLiteral("lbTitelZeugnisse"), QStringLiteral("Zeugnisse  ") + halbjahr);
    const bool cards = in.zeugnisActive && in.zeugnisCount > 0;
    show(QStringLiteral("dbgZeugnisse"), cards);
    show(QStringLiteral("pnKeinZeugnis"), !cards);
    setText(QStringLiteral("lbZeugnisTitel"), QStringLiteral("Kein Zeugnis für ") + in.groupWord +
                                                  QLatin1Char(' ') + in.zeugnisKlasse +
                                                  QStringLiteral(" vorhanden"));
    for (const char *name : {"AdvTBZeugnisSchreiben", "AdvTBZeugnisHilfsmittel", "AdvTBZeugnisPrint", "btDeleteZeugnis"})
        show(QLatin1String(name), cards);

    // Change-menu items: the report-card ones only on the report-card page.
    const bool zeugnisPage = in.page == mainpage::Zeugnis;
    for (const char *name : {"pmnuZeugnisseNotensammlungEinlesen", "pmnuNotensammlungFachUmbenennen",
                             "pmnuZeugnisChangeHJ", "pmnuZeugnisformularWechseln"})
        show(QLatin1String(name), zeugnisPage && cards);
    show(QStringLiteral("pmnuZeugnisseUpdateSNR"), zeugnisPage);
    show(QStringLiteral("pmnuZeugnisChangeSID"), zeugnisPage);

    // Status panels 1 and 3 follow the page.
    if (in.page == mainpage::Schueler) {
        v.panels[1] = QLatin1Char(' ') + QString::number(in.pupilCount) + QStringLiteral(" Schüler");
        v.panels[3] = SortPanelText(in.pupilIndex, false);
        v.panel3Icon = true;
    } else if (zeugnisPage && in.zeugnisActive) {
        v.panels[1] = QLatin1Char(' ') +
                      CountText(in.zeugnisCount, QStringLiteral(" Zeugnis"), QStringLiteral(" Zeugnisse"));
        v.panels[3] = SortPanelText(in.zeugnisIndex, true);
        v.panel3Icon = true;
    }

    // Read-only database and feature switches, both ways.
    enable(QStringLiteral("acImportData"), !in.readOnly);
    enable(QStringLiteral("acMarkDS"), !in.readOnly);
    show(QStringLiteral("AdvTBDatenaustausch"), !in.datenaustauschAus);
    show(QStringLiteral("btDatenaustauschZeugnis"), !in.datenaustauschAus);
    show(QStringLiteral("btUSBStickprogramm"), !in.datenaustauschAus && !remote);
    show(QStringLiteral("btSchulempfehlung"), !in.schulempfehlungAus);
    show(QStringLiteral("btSchulemfehlungSchueler"), !in.schulempfehlungAus);
    show(QStringLiteral("mnuFormulareBearbeitenSLE"), !in.schulempfehlungAus);
    show(QStringLiteral("btFehlzeiten"), !in.fehlzeitenVWAus);
    show(QStringLiteral("btSchuelerFehlzeiten"), !in.fehlzeitenVWAus);
    show(QStringLiteral("btFormularEdit"), !in.formularBearbeitenAus);
    show(QStringLiteral("btNotensammlung"), !in.notensammlungAus);
    for (const char *name : {"pmnuZeugnisseNotensammlungEinlesen", "pmnuImportNotensammlungInZeugnisse",
                             "pmnuExportZeugnisseInNotensammlung"})
        enable(QLatin1String(name), !in.notensammlungAus);

    if (in.page == mainpage::Schueler)
        v.sheet = QStringLiteral("tbsSchueler");
    else if (zeugnisPage)
        v.sheet = QStringLiteral("tbsZeugnis");
    else if (in.page == mainpage::Hilfe)
        v.sheet = QStringLiteral("tbsHilfe");
    else
        v.sheet = QStringLiteral("tbsSchule");
    return v;
}
