/*
 * Lets a teacher enter a grade or an assessment text for one pupil and one subject of the current
 * half-year, pupil after pupil. Vorbereiten() sets year, half-year and the start page; Weiter()
 * takes the teacher's code and opens the input page. FSID, FSJ, FHJ and FFachKZ together address
 * the entry on screen, while FNID and FGeladen remember the stored row it came from. Changes of
 * pupil, subject or class go through SaveEintrag() before LoadEintrag() fills the boxes again, so
 * the address must not be changed before the save.
 */
#include "grades/fNotensammlung.h"

#include "grades/ZLNotensammlung.h"
#include "records/ZLNotenskala.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "core/fZLRTFMessageWPT.h"
#include "platform/db/CaseFold.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "records/ZLFaecher.h"
#include "records/ZLSchuelerBild.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/fDLGFaecher.h"
#include "records/fSchuelerAuswahlErweitert.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fTBSelectZeugnis.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// Columns of the pupil grid, in the order in which FillSchuelerListe() fills a row. Hidden ones
// are still read: LoadEintrag() takes the pupil from SpID and the heading's class from SpKlasse.
enum Spalte { SpID, SpName, SpGeburt, SpSchulform, SpStufe, SpKlasse, SpEintrag, SpAnzahl };

// The position in this list is the sort order itself: it picks the ORDER BY in FillSchuelerListe()
// and is stored as a number in the settings. Reordering the texts would change the meaning of
// stored values.
const QStringList kSortTexte = {QStringLiteral("sortiert nach Name"), QStringLiteral("sortiert nach Geschlecht, Name"),
                                QStringLiteral("sortiert nach SID"), QStringLiteral("sortiert nach SNR")};
const QString kFachWaehlen = QStringLiteral("<Fach auswählen>");
const QString kFaecherBearbeiten = QStringLiteral("<Fächerliste bearbeiten>");
// Differs from the -1 of the placeholder so that fachGewaehlt() can tell the two apart. Both are
// negative, which FachWechsel() takes as "no subject".
constexpr int kIdBearbeiten = -2;

template <typename T> T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The text a word typed before "#" stands for; nullopt: nothing (the word only goes).
std::optional<QString> hashText(const QString &wort)
{
    if (!gTextbausteine)
        return std::nullopt;
    // The three fixed words come first, so a text block with the code "v", "n" or "vn" is never
    // reached from here. The comparison is exact: "V" goes on to the text blocks.
    if (wort == QLatin1String("v"))
        return gTextbausteine->TrimTBString(QStringLiteral("<Schülervorname> "));
    if (wort == QLatin1String("n"))
        return gTextbausteine->TrimTBString(QStringLiteral("<Schülername> "));
    if (wort == QLatin1String("vn"))
        return gTextbausteine->TrimTBString(QStringLiteral("<Schülervorname> <Schülername> "));
    if (gTextbausteine->TBExists(wort))
        return gTextbausteine->GetTBFromCode(wort);
    if (gOptions) {
        // The lists are tried in this order and the first one with a name of its own for the word
        // wins.
        for (const char *liste : {"WPF", "WF", "AG", "HS", "FS", "RE", "FU"}) {
            // The lookup answers the code itself when a list does not have it.
            const QString b = gOptions->GetBezeichnungFromName(QLatin1String(liste), wort);
            if (!b.isEmpty() && b != wort)
                return b;
        }
    }
    return std::nullopt;
}
} // namespace

// One set of callbacks shared by all windows of this class. The handlers call them without
// testing, so the menu items and buttons must be disabled while a callback is unset; calling an
// empty std::function throws.
TfrmNotensammlung::Services &TfrmNotensammlung::services()
{
    static Services s;
    return s;
}

TfrmNotensammlung::TfrmNotensammlung(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmNotensammlung"));
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    buildUi();
}

TfrmNotensammlung::~TfrmNotensammlung()
{
    // The spell checker touches the text while it is taken down: no change marks then.
    disconnect(eText->document(), nullptr, this, nullptr);
    // The text block window was given this window and its editor, so it has to go before they do.
    closeTBSelect();
}

// Builds both pages and the bottom bar once and connects them; the texts and lists that depend on
// school, subject or pupil are filled later by Vorbereiten(), Weiter() and FachWechsel().
void TfrmNotensammlung::buildUi()
{
    auto *haupt = new QVBoxLayout(this);
    auto *titel = named(new QLabel(QStringLiteral("Notensammlung"), this), "lbTitel");
    QFont f = titel->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    titel->setFont(f);
    haupt->addWidget(titel);
    pgc = named(new QStackedWidget(this), "pgc");
    haupt->addWidget(pgc, 1);

    // Start page: the teacher's code.
    tbsStart = named(new QWidget(pgc), "tbsStart");
    auto *start = new QVBoxLayout(tbsStart);
    lbStartTitel = named(new QLabel(tbsStart), "lbStartTitel");
    start->addStretch();
    start->addWidget(lbStartTitel, 0, Qt::AlignHCenter);
    start->addWidget(new QLabel(QStringLiteral("Bitte geben Sie Ihr Lehrerkürzel ein:"), tbsStart), 0, Qt::AlignHCenter);
    eLehrer = named(new QLineEdit(tbsStart), "eLehrer");
    eLehrer->setMaxLength(6);
    eLehrer->setFixedWidth(160);
    start->addWidget(eLehrer, 0, Qt::AlignHCenter);
    btWeiter = ZLButton(QStringLiteral("  Weiter"), QStringLiteral("btWeiter"), tbsStart);
    start->addWidget(btWeiter, 0, Qt::AlignHCenter);
    start->addStretch();
    pgc->addWidget(tbsStart);
    // Yellow marks an empty code as a reminder only; Weiter() goes on without one. The extra call
    // below is needed because textChanged does not fire for the box's initial empty state.
    auto lehrerFarbe = [this] {
        eLehrer->setStyleSheet(eLehrer->text().isEmpty() ? QStringLiteral("QLineEdit { background: yellow; }")
                                                         : QString());
    };
    connect(eLehrer, &QLineEdit::textChanged, this, lehrerFarbe);
    lehrerFarbe();
    connect(eLehrer, &QLineEdit::returnPressed, this, &TfrmNotensammlung::Weiter);
    connect(btWeiter, &QPushButton::clicked, this, &TfrmNotensammlung::Weiter);

    // Input page: pupils on the left, the entry on the right.
    tbsEingabe = named(new QWidget(pgc), "tbsEingabe");
    auto *eingabe = new QHBoxLayout(tbsEingabe);
    auto *links = new QVBoxLayout;
    pnTitel = named(new QLabel(tbsEingabe), "pnTitel");
    pnTitel->setMinimumHeight(40);
    links->addWidget(pnTitel);
    auto *klasse = new QHBoxLayout;
    lbKlassenwort = named(new QLabel(QStringLiteral("Klasse"), tbsEingabe), "lbKlassenwort");
    cbAuswahlKlasse = named(new QComboBox(tbsEingabe), "cbAuswahlKlasse");
    btSchuelerAuwahlErweitert = ZLButton(QStringLiteral("..."), QStringLiteral("btSchuelerAuwahlErweitert"), tbsEingabe);
    btSchuelerAuwahlErweitert->setFixedWidth(32);
    klasse->addWidget(lbKlassenwort);
    klasse->addWidget(cbAuswahlKlasse, 1);
    klasse->addWidget(btSchuelerAuwahlErweitert);
    links->addLayout(klasse);
    cbSort = named(new QComboBox(tbsEingabe), "cbSort");
    cbSort->addItems(kSortTexte);
    links->addWidget(cbSort);
    sgSchueler = named(new ui::StringGrid(tbsEingabe), "sgSchueler");
    sgSchueler->grid()->setGridSize(1, SpAnzahl);
    sgSchueler->grid()->setFixed(1, 0);
    // The heading row stays in the grid with height 0. Pupils therefore start at row 1, and
    // "gridRows() > 1" is the test for a list that is not empty.
    sgSchueler->setFixedRowHeight(0, 0);
    for (int c : {SpID, SpGeburt, SpSchulform, SpStufe, SpKlasse})
        sgSchueler->setGridColumnHidden(c, true);
    sgSchueler->setGridColumnWidth(SpName, 220);
    sgSchueler->setGridColumnWidth(SpEintrag, 30);
    links->addWidget(sgSchueler, 1);
    lbAnzahl = named(new QLabel(tbsEingabe), "lbAnzahl");
    links->addWidget(lbAnzahl);
    eingabe->addLayout(links, 2);

    auto *rechts = new QVBoxLayout;
    auto *fach = new QHBoxLayout;
    cbFachauswahl = named(new QComboBox(tbsEingabe), "cbFachauswahl");
    btFach = ZLButton(QStringLiteral("Fach auswählen"), QStringLiteral("btFach"), tbsEingabe);
    fach->addWidget(cbFachauswahl, 1);
    fach->addWidget(btFach);
    rechts->addLayout(fach);
    pnNoten = named(new QWidget(tbsEingabe), "pnNoten");
    auto *noten = new QVBoxLayout(pnNoten);
    noten->setContentsMargins(0, 0, 0, 0);
    auto *kopf = new QHBoxLayout;
    pnName = named(new QLabel(pnNoten), "pnName");
    pnName->setAutoFillBackground(true);
    pnName->setMinimumHeight(36);
    QFont nf = pnName->font();
    nf.setBold(true);
    nf.setPointSize(nf.pointSize() + 2);
    pnName->setFont(nf);
    imSchuelerBild = named(new QLabel(pnNoten), "imSchuelerBild");
    imSchuelerBild->setFixedSize(72, 90);
    imSchuelerBild->setScaledContents(false);
    imSchuelerBild->hide();
    kopf->addWidget(pnName, 1);
    kopf->addWidget(imSchuelerBild);
    noten->addLayout(kopf);

    auto *felder = new QGridLayout;
    pnNote = new QWidget(pnNoten);
    auto *noteZeile = new QHBoxLayout(pnNote);
    noteZeile->setContentsMargins(0, 0, 0, 0);
    eNote = named(new QLineEdit(pnNote), "eNote");
    QFont gross = eNote->font();
    gross.setPointSize(gross.pointSize() + 8);
    gross.setBold(true);
    eNote->setFont(gross);
    eNote->setFixedWidth(90);
    eNote->setMaxLength(40);
    eAnmerkung = named(new QLineEdit(pnNote), "eAnmerkung");
    eAnmerkung->setMaxLength(4);
    eAnmerkung->setFixedWidth(60);
    noteZeile->addWidget(new QLabel(QStringLiteral("Note"), pnNote));
    noteZeile->addWidget(eNote);
    noteZeile->addWidget(new QLabel(QStringLiteral("Anmerkung"), pnNote));
    noteZeile->addWidget(eAnmerkung);
    noteZeile->addStretch();
    felder->addWidget(pnNote, 0, 0, 1, 2);
    pnKurs = new QWidget(pnNoten);
    auto *kursZeile = new QHBoxLayout(pnKurs);
    kursZeile->setContentsMargins(0, 0, 0, 0);
    eKurs = named(new QComboBox(pnKurs), "eKurs");
    eKurs->setEditable(true);
    eKurs->lineEdit()->setMaxLength(4);
    kursZeile->addWidget(new QLabel(QStringLiteral("Kurs"), pnKurs));
    kursZeile->addWidget(eKurs, 1);
    felder->addWidget(pnKurs, 1, 0, 1, 2);
    pnFachName = new QWidget(pnNoten);
    auto *fnZeile = new QHBoxLayout(pnFachName);
    fnZeile->setContentsMargins(0, 0, 0, 0);
    eFachName = named(new QComboBox(pnFachName), "eFachName");
    eFachName->setEditable(true);
    eFachName->lineEdit()->setMaxLength(150);
    eFachName->setToolTip(QStringLiteral("Fachname bei Auswahlfächern"));
    fnZeile->addWidget(new QLabel(QStringLiteral("Fachname (Wahlfächer)"), pnFachName));
    fnZeile->addWidget(eFachName, 1);
    felder->addWidget(pnFachName, 2, 0, 1, 2);
    noten->addLayout(felder);
    lbHinweis = named(new QLabel(QStringLiteral("Bitte Note eingeben und ENTER-Taste drücken"), pnNoten), "lbHinweis");
    noten->addWidget(lbHinweis);

    eText = new wp::Editor(pnNoten);
    eText->setObjectName(QStringLiteral("eText"));
    // The assessment wraps at the box's width, its text a little larger than printed.
    eText->setPageView(false);
    eText->setZoom(110);
    eText->setTypographicQuotes(true);
    eText->setSpellChecking(true);
    eText->setContextMenuPolicy(Qt::CustomContextMenu);
    noten->addWidget(eText, 1);
    auto *textKnoepfe = new QHBoxLayout;
    btDeleteText = ZLButton(QStringLiteral("Text löschen"), QStringLiteral("btDeleteText"), pnNoten);
    btTextbau = ZLButton(QStringLiteral("Textbausteine"), QStringLiteral("btTextbau"), pnNoten);
    btEintragAlleText = ZLButton(QStringLiteral("Eintrag bei allen Schülern eintragen"), QStringLiteral("btEintragAlleText"), pnNoten);
    textKnoepfe->addWidget(btDeleteText);
    textKnoepfe->addWidget(btTextbau);
    textKnoepfe->addWidget(btEintragAlleText);
    textKnoepfe->addStretch();
    noten->addLayout(textKnoepfe);
    btSave = ZLButton(QStringLiteral(" Speichern"), QStringLiteral("btSave"), pnNoten);
    noten->addWidget(btSave, 0, Qt::AlignRight);
    rechts->addWidget(pnNoten, 1);
    rechts->addStretch(0);
    eingabe->addLayout(rechts, 3);
    pgc->addWidget(tbsEingabe);

    // Bottom panel.
    auto *unten = new QHBoxLayout;
    btTools = ZLButton(QStringLiteral("Extras"), QStringLiteral("btTools"), this);
    btPrint = ZLButton(QStringLiteral("Drucken"), QStringLiteral("btPrint"), this);
    btDatenaustausch = ZLButton(QStringLiteral(" Austausch"), QStringLiteral("btDatenaustausch"), this);
    btHelpAkte = ZLButton(QStringLiteral("Hilfe"), QStringLiteral("btHelpAkte"), this);
    btClose = ZLButton(QStringLiteral(" Schließen"), QStringLiteral("btClose"), this);
    for (QPushButton *b : {btTools, btPrint, btDatenaustausch, btHelpAkte})
        unten->addWidget(b);
    unten->addStretch();
    unten->addWidget(btClose);
    haupt->addLayout(unten);
    // Both belong to the input page and stay hidden until Weiter() shows them.
    btPrint->hide();
    btDatenaustausch->hide();

    pmnuTools = named(new QMenu(this), "pmnuTools");
    QAction *ansehen = pmnuTools->addAction(QStringLiteral("Alle Eintragungen der Notensammlung ansehen"));
    QAction *inZeugnisse = pmnuTools->addAction(QStringLiteral("Einträge der Notensammlung in Zeugnisformulare übernehmen"));
    QAction *importieren = pmnuTools->addAction(QStringLiteral("Zeugnisdaten importieren..."));
    ansehen->setObjectName(QStringLiteral("pmnuToolsAnsehen"));
    inZeugnisse->setObjectName(QStringLiteral("pmnuToolsInZeugnisse"));
    importieren->setObjectName(QStringLiteral("pmnuToolsImport"));
    // The entry is stored before the menu opens, because its actions work on the database and not
    // on the boxes. The callbacks are looked up at each opening, so one set after the window was
    // built still counts.
    connect(btTools, &QPushButton::clicked, this, [this, ansehen, inZeugnisse, importieren] {
        closeTBSelect();
        SaveEintrag();
        ansehen->setEnabled(bool(services().Drucken));
        inZeugnisse->setEnabled(bool(services().InZeugnisse));
        importieren->setEnabled(bool(services().ZeugnisdatenImport));
        pmnuTools->popup(btTools->mapToGlobal(QPoint(0, -40)));
    });
    // 3 is the complete list, the same number as in the print menu; the empty subject and the
    // pupil -1 leave it unrestricted by either.
    connect(ansehen, &QAction::triggered, this,
            [this] { services().Drucken(this, 3, FSJ, FHJ, QString(), -1, eLehrer->text()); });
    connect(inZeugnisse, &QAction::triggered, this, [this] {
        if (gProg && gProg->CheckPWAdmin())
            services().InZeugnisse(this);
    });
    connect(importieren, &QAction::triggered, this, [this] {
        if (gProg && gProg->CheckPWAdmin())
            services().ZeugnisdatenImport(this);
    });

    pmnuPrint = named(new QMenu(this), "pmnuPrint");
    connect(btPrint, &QPushButton::clicked, this, [this] {
        closeTBSelect();
        SaveEintrag();
        // The menu is built anew at each click, since its texts carry the current subject and
        // teacher's code and its items depend on whether there is a subject and a pupil.
        pmnuPrint->clear();
        const bool schueler = sgSchueler->grid()->gridRows() > 1;
        const QString lehrer = eLehrer->text();
        const struct {
            QString text;
            int liste;
            bool an;
        } eintraege[] = {
            {QStringLiteral("Notensammlung Einzelfach (") + FFachKZ + QLatin1Char(')'), 0, !FFachKZ.isEmpty()},
            {QStringLiteral("Notensammlung Einzelschüler"), 1, schueler},
            {QStringLiteral("Notensammlung alle Schüler"), 2, schueler},
            {lehrer.isEmpty() ? QStringLiteral("Notensammlung Gesamtliste")
                              : QStringLiteral("Notensammlung Gesamtliste (") + lehrer + QLatin1Char(')'),
             3, true}};
        for (const auto &e : eintraege) {
            QAction *a = pmnuPrint->addAction(e.text);
            a->setEnabled(e.an);
            // Copied into the lambda by value: popup() returns at once, and the array is gone by
            // the time an item is chosen.
            const int liste = e.liste;
            connect(a, &QAction::triggered, this,
                    [this, liste] { services().Drucken(this, liste, FSJ, FHJ, FFachKZ, FSID, eLehrer->text()); });
        }
        pmnuPrint->popup(btPrint->mapToGlobal(QPoint(0, -55)));
    });
    connect(btDatenaustausch, &QPushButton::clicked, this, [this] {
        if (!gProg || !gProg->CheckPWAdmin())
            return;
        // Stored before the exchange and loaded again after it, so that the exchange works with
        // the typed values and the window shows what it left behind.
        SaveEintrag();
        closeTBSelect();
        services().Datenaustausch(this, FLehrerKZ, FFachKZ);
        LoadEintrag();
    });
    connect(btHelpAkte, &QPushButton::clicked, this, [this] {
        closeTBSelect();
        ShowRTFMessage(QStringLiteral("RFT_InfoNotensammlung"), QStringLiteral(" Hilfe"));
    });
    connect(btClose, &QPushButton::clicked, this, [this] {
        if (Schliessen())
            accept();
    });

    connect(cbAuswahlKlasse, &QComboBox::activated, this, &TfrmNotensammlung::klasseGewaehlt);
    connect(cbSort, &QComboBox::activated, this, &TfrmNotensammlung::klasseGewaehlt);
    connect(btSchuelerAuwahlErweitert, &QPushButton::clicked, this, [this] {
        // The chosen class is noted before the dialog opens. Cancelling leaves the list as it is;
        // otherwise the list is filled with the extra conditions, and the red button shows that
        // they apply until klasseGewaehlt() clears it.
        ListenAuswahl.Klasse = cbAuswahlKlasse->currentText();
        TSchuelerAuswahlErweitert k;
        if (!TfrmSchuelerAuswahlErweitert::Execute(k, this))
            return;
        FillSchuelerListe(cbAuswahlKlasse->currentText(), &k);
        // FillSchuelerListe() only selects the first pupil; it is FachWechsel() that loads the
        // entry.
        FachWechsel();
        btSchuelerAuwahlErweitert->setStyleSheet(QStringLiteral("color: red;"));
    });
    // activated comes from the user's choice only. With currentIndexChanged, fillFaecher() would
    // set off a subject change while it is still rebuilding the box.
    connect(cbFachauswahl, &QComboBox::activated, this, &TfrmNotensammlung::fachGewaehlt);
    connect(btFach, &QPushButton::clicked, this, &TfrmNotensammlung::faecherBearbeiten);
    connect(sgSchueler, &QAbstractItemView::clicked, this, [this] { LoadEintrag(); });
    connect(btSave, &QPushButton::clicked, this, &TfrmNotensammlung::naechster);
    for (QLineEdit *e : {eNote, eAnmerkung, eKurs->lineEdit()}) {
        connect(e, &QLineEdit::returnPressed, this, &TfrmNotensammlung::naechster);
        // textEdited reports typing but not setText(), so LoadEintrag() can fill the boxes without
        // marking the entry as changed.
        connect(e, &QLineEdit::textEdited, this, [this] { SetMDataChanged(true); });
    }
    connect(eFachName->lineEdit(), &QLineEdit::textEdited, this, [this] { SetMDataChanged(true); });
    connect(eFachName, &QComboBox::activated, this, [this] { SetMDataChanged(true); });
    connect(eKurs, &QComboBox::activated, this, [this] { SetMDataChanged(true); });
    // A text document reports changes made by the program as well, so loading has to be told apart
    // by FLaden.
    connect(eText->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!FLaden)
            SetMDataChanged(true);
    });
    // Lets eventFilter() see "#" and the page keys before the editor uses them.
    eText->installEventFilter(this);
    connect(eText, &QWidget::customContextMenuRequested, this, &TfrmNotensammlung::textMenue);
    connect(btDeleteText, &QPushButton::clicked, this, &TfrmNotensammlung::textLoeschen);
    connect(btTextbau, &QPushButton::clicked, this, &TfrmNotensammlung::textbausteine);
    connect(btEintragAlleText, &QPushButton::clicked, this, [this] {
        closeTBSelect();
        // The callback works on the database, so it must not run while the text on screen could
        // not be stored. The reload afterwards shows what it did to the current pupil.
        if (!SaveEintrag())
            return;
        services().EintragAlleText(this, FFachKZ, cbAuswahlKlasse->currentText(), cbSort->currentIndex());
        LoadEintrag();
    });
    // Enter belongs to the entry boxes (store and move on), never to a button.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    resize(1000, 680);
}

// Sets the state that the input page relies on and must run before the window is shown; execute()
// does so. It can run without school data: the year is then 0 and the half-year 1.
void TfrmNotensammlung::Vorbereiten()
{
    const QString schuljahr = gSchule ? gSchule->Schuljahr : QString();
    bool ok = false;
    // The year is the number in the first four characters: "2023/24" gives 2023. Text that is no
    // number gives 0.
    FSJ = schuljahr.left(4).toInt(&ok);
    if (!ok)
        FSJ = 0;
    FHJ = gSchule ? gSchule->Halbjahr : 1;
    const QString zeile = QStringLiteral("Zeugnis ") + schuljahr + QStringLiteral(" - ") + QString::number(FHJ) +
                          QStringLiteral(". Halbjahr");
    lbStartTitel->setText(zeile);
    pnTitel->setText(zeile);
    if (gSchule && !gSchule->Gruppenbezeichnung.isEmpty())
        lbKlassenwort->setText(gSchule->Gruppenbezeichnung);
    pgc->setCurrentWidget(tbsStart);
    btTools->show();
    eLehrer->setFocus();
    // An empty subject table is filled with the defaults first, so that fillFaecher() finds them.
    if (CountFaecher(FDB, QString()) <= 0)
        LoadFaecherVorgabe(FDB, QStringLiteral("TXT_VorgabeFAECHER"));
    fillFaecher();
    // The stored number is held within 0 to 3, the positions of kSortTexte, in case the settings
    // contain another value.
    cbSort->setCurrentIndex(gOptions ? qBound(0, gOptions->ReadDBInteger(QStringLiteral("NOTENSAMMLUNG"),
                                                                        QStringLiteral("ixSchueler"), 0),
                                              3)
                                     : 0);
    btEintragAlleText->setEnabled(bool(services().EintragAlleText));
    btDatenaustausch->setEnabled(bool(services().Datenaustausch));
    btPrint->setEnabled(bool(services().Drucken));
    btTextbau->setEnabled(gTextbausteine != nullptr);
    FachWechsel();
}

// Returns true only when the window was closed as accepted. With a read-only database it is not
// opened at all, since every entry would fail on saving.
bool TfrmNotensammlung::execute()
{
    if (gProg && gProg->ReadOnly) {
        ShowPlainMessage(
            QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return false;
    }
    Vorbereiten();
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    // Class and group chosen in this window are dropped, however it was closed.
    ListenAuswahl.Klasse.clear();
    ListenAuswahl.Gruppe.clear();
    return ok;
}

// Each item carries its subject ID as data, which FachWechsel() reads back. Rebuilding selects the
// first item and so drops the earlier choice; callers have to run FachWechsel() afterwards to
// bring boxes and fields into line.
void TfrmNotensammlung::fillFaecher()
{
    QList<TFachEintrag> liste;
    FillFaecherListe(FDB, liste, kFachWaehlen);
    cbFachauswahl->clear();
    if (liste.isEmpty())
        cbFachauswahl->addItem(kFachWaehlen, -1);
    for (const TFachEintrag &e : std::as_const(liste))
        cbFachauswahl->addItem(e.Text, e.ID);
    cbFachauswahl->addItem(kFaecherBearbeiten, kIdBearbeiten);
    cbFachauswahl->setCurrentIndex(0);
}

// Takes the teacher's code, which SaveEintrag() writes into each entry, and fills the input page.
// The page must be switched before FachWechsel() is called, because that does nothing while the
// start page is showing.
void TfrmNotensammlung::Weiter()
{
    FLehrerKZ = eLehrer->text();
    btTools->hide();
    pgc->setCurrentWidget(tbsEingabe);
    btPrint->show();
    btDatenaustausch->show();
    QStringList klassen;
    DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), klassen,
                        QStringLiteral("<kein Leerstring>"), false);
    klassen.removeAll(QStringLiteral("<AB>"));
    // Prepending twice puts "<M>" at 0 and "<Alle>" at 1, with the classes behind them. Index 1
    // below therefore starts with all pupils; another entry in front would shift it.
    klassen.prepend(QStringLiteral("<Alle>"));
    klassen.prepend(QStringLiteral("<M>"));
    cbAuswahlKlasse->clear();
    cbAuswahlKlasse->addItems(klassen);
    cbAuswahlKlasse->setCurrentIndex(1);
    ListenAuswahl.Klasse = cbAuswahlKlasse->currentText();
    FillSchuelerListe(cbAuswahlKlasse->currentText());
    FachWechsel();
}

// Serves the class box and the sort box alike: both need the list read again. Conditions from the
// extended selection are not passed on, so the button loses its red and the group is cleared.
void TfrmNotensammlung::klasseGewaehlt()
{
    btSchuelerAuwahlErweitert->setStyleSheet(QString());
    ListenAuswahl.Klasse = cbAuswahlKlasse->currentText();
    ListenAuswahl.Gruppe.clear();
    FillSchuelerListe(cbAuswahlKlasse->currentText());
    FachWechsel();
}

// Reads the pupils of a class, narrowed by k if given, in the chosen order and returns their
// number, 0 also on a database error. On success no entry is loaded yet; the caller has to follow
// up with FachWechsel().
int TfrmNotensammlung::FillSchuelerListe(const QString &klasse, const TSchuelerAuswahlErweitert *k)
{
    // The entry in work belongs to a pupil of the old list.
    SaveEintrag();
    ui::StringGridModel *g = sgSchueler->grid();
    g->clearDataRows();
    sgSchueler->hide();
    cbSort->hide();
    lbAnzahl->clear();
    // Locked while reading, and released on both ways out, the error branch included. The same
    // goes for the wait cursor, since each setOverrideCursor() needs its own restore.
    cbAuswahlKlasse->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList sql{QStringLiteral("SELECT s.ID, s.SNR, s.Name, s.Vorname, s.Geschlecht, s.Geburtsdatum, s.Schulform,"
                                   " s.Stufe, s.Klasse FROM Schueler s")};
    db::Params p;
    SchuelerAuswahlBedingungen(klasse, k, sql, p);
    // Parallel to kSortTexte: a new sort order needs a line in both and a wider bound here and in
    // Vorbereiten().
    static const char *const ordnung[] = {"ORDER BY s.Name, s.Vorname", "ORDER BY s.Geschlecht, s.Name, s.Vorname",
                                          "ORDER BY s.ID", "ORDER BY s.SNR"};
    // mid(9) cuts off "ORDER BY ", which is nine characters long, because the dialect is given the
    // bare column list. For index 0 it receives "s.Name, s.Vorname". A box without a selection
    // (-1) sorts like index 0.
    sql << QStringLiteral("ORDER BY ") + FDB.dialect().germanOrderBy(QLatin1String(ordnung[qBound(0, cbSort->currentIndex(), 3)]).mid(9));
    int anzahl = 0;
    try {
        db::Rows q = FDB.query(sql.join(QLatin1Char('\n')), p);
        while (q.next()) {
            // The row number equals the present row count, so rows are appended; with only the
            // heading there, the first pupil gets row 1.
            const int row = g->gridRows();
            g->insertGridRow(row);
            // The cells follow the Spalte enum, not the SELECT: SNR and Geschlecht are read but
            // not shown. A missing birth date becomes an empty cell. The last cell is left for
            // spalte6().
            g->setRowCells(row, {q.value(0).toString(), q.value(2).toString() + QStringLiteral(", ") + q.value(3).toString(),
                                 q.value(5).toDate().toString(QStringLiteral("dd.MM.yyyy")), q.value(6).toString(),
                                 q.value(7).toString(), q.value(8).toString(), QString()});
            ++anzahl;
        }
    } catch (const db::Error &e) {
        g->clearDataRows();
        anzahl = 0;
        QApplication::restoreOverrideCursor();
        cbAuswahlKlasse->setEnabled(true);
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler"),
                          QStringLiteral("Schülerdaten können nicht gelesen werden.<br><br>") + MsgText(e.message()),
                          QStringLiteral("W"));
        return 0;
    }
    QApplication::restoreOverrideCursor();
    cbAuswahlKlasse->setEnabled(true);
    // No pupil is chosen from here on. SaveEintrag() does nothing while FSID is negative, so
    // nothing is written between the new list and the next LoadEintrag().
    FSID = -1;
    FNID = -1;
    // With no pupils found, grid, sort box and count stay hidden.
    if (anzahl > 0) {
        sgSchueler->setCurrentCell(1, SpName);
        sgSchueler->show();
        cbSort->show();
        lbAnzahl->setText(QString::number(anzahl) + QStringLiteral(" Schüler"));
    }
    return anzahl;
}

void TfrmNotensammlung::fachGewaehlt()
{
    // The last item of the box is a command and not a subject, so it must not reach FachWechsel().
    if (cbFachauswahl->currentData().toInt() == kIdBearbeiten) {
        faecherBearbeiten();
        return;
    }
    FachWechsel();
}

void TfrmNotensammlung::faecherBearbeiten()
{
    if (!gProg || !gProg->CheckPWAdmin()) {
        // Without the right to edit, the box goes back to the placeholder, or to the first item if
        // that is not found. Otherwise it would go on showing the edit command as if it were the
        // subject.
        cbFachauswahl->setCurrentIndex(cbFachauswahl->findText(kFachWaehlen) >= 0 ? cbFachauswahl->findText(kFachWaehlen) : 0);
        FachWechsel();
        return;
    }
    closeTBSelect();
    SaveEintrag();
    {
        // The block ends the dialog's life before the subjects are read again below.
        TfrmDLGFaecher dialog(FDB, this);
        dialog.execute();
    }
    fillFaecher();
    FachWechsel();
}

// Switches the right side to the chosen subject: stores the old entry, reads the subject, shows
// the boxes its kind needs and loads the current pupil's entry. It also serves as the common last
// step after a new pupil list.
void TfrmNotensammlung::FachWechsel()
{
    if (pgc->currentWidget() == tbsStart)
        return;
    closeTBSelect();
    // Must come before FFachKZ is replaced below, or the old subject's entry would be stored under
    // the new one.
    SaveEintrag();
    TZLFach fach;
    const int id = cbFachauswahl->currentData().toInt();
    // A subject that cannot be loaded is treated like none chosen: the cleared record leads to an
    // empty code, and the entry area is hidden further down.
    if (id >= 0 && !LoadFach(FDB, fach, id, QString()))
        fach.Clear();
    if (id < 0)
        fach.Clear();
    FFachKZ = fach.Name;
    FFachID = fach.Name.isEmpty() ? -1 : fach.ID;
    FFachGruppe = fach.Gruppe;
    // A subject with both fields set counts as a text subject. With neither, the kind stays empty
    // and both the grade box and the editor are hidden.
    FFachArt = fach.MTextfeld ? QStringLiteral("Text") : fach.MNotenfeld ? QStringLiteral("Note") : QString();

    static const QStringList gruppen = {QStringLiteral("FS"), QStringLiteral("WF"), QStringLiteral("WPF"),
                                        QStringLiteral("LF")};
    static const QStringList codes = {QStringLiteral("HS"), QStringLiteral("RE"), QStringLiteral("AG"),
                                      QStringLiteral("FU")};
    // The box for the subject's actual name appears only for graded subjects that stand for a
    // choice, recognised by their group or, for the second list, by their own code.
    const bool fachName = FFachArt == QLatin1String("Note") &&
                          (gruppen.contains(FFachGruppe) || codes.contains(FFachKZ));
    pnFachName->setVisible(fachName);
    if (fachName && FFachGruppe != QLatin1String("LF") && gOptions) {
        QStringList liste;
        // The group comes first as the source of names: a subject in group "WPF" gets the WPF
        // list, while one with the code "AG" outside these groups gets the AG list.
        const QString kategorie = gruppen.contains(FFachGruppe) ? FFachGruppe : FFachKZ;
        gOptions->AuswahldatenSetStringsName(liste, kategorie, QString());
        liste.removeAll(QString());
        eFachName->clear();
        eFachName->addItems(liste);
    }

    // Without a subject or without pupils there is nothing to enter, and the rest is skipped.
    const bool zeigen = !FFachKZ.isEmpty() && sgSchueler->grid()->gridRows() > 1;
    pnNoten->setVisible(zeigen);
    if (!zeigen)
        return;
    QStringList kurse;
    for (const QString &k : fach.Kursbezeichnungen.split(QLatin1Char(','))) {
        // At most ten course names are offered, blanks trimmed and empty parts skipped: "A,, B "
        // gives "A" and "B". Without any, the course box is hidden.
        if (kurse.size() == 10)
            break;
        if (!k.trimmed().isEmpty())
            kurse << k.trimmed();
    }
    pnKurs->setVisible(!kurse.isEmpty());
    eKurs->clear();
    eKurs->addItems(kurse);
    const bool note = FFachArt == QLatin1String("Note");
    const bool text = FFachArt == QLatin1String("Text");
    pnNote->setVisible(note);
    lbHinweis->setVisible(note);
    eText->setVisible(text);
    for (QWidget *w : {static_cast<QWidget *>(btDeleteText), static_cast<QWidget *>(btTextbau),
                       static_cast<QWidget *>(btEintragAlleText)})
        w->setVisible(text);
    ui::StringGridModel *g = sgSchueler->grid();
    // The marks belong to the previous subject. They come back one by one, as spalte6() runs for a
    // pupil whose entry is loaded or stored.
    for (int r = 1; r < g->gridRows(); ++r)
        g->setCell(r, SpEintrag, QString());
    LoadEintrag();
}

// Keeps the flag, the colour of the name bar and the save button together; set FDataChanged only
// through here. Orange means there is something to store.
void TfrmNotensammlung::SetMDataChanged(bool changed)
{
    FDataChanged = changed;
    QPalette pal = pnName->palette();
    pal.setColor(QPalette::Window, changed ? QColor(255, 128, 0) : QColor(0xd0, 0xd0, 0xd0));
    pnName->setPalette(pal);
    btSave->setEnabled(changed);
}

// Shows the stored entry of the pupil in the current grid row, or empty boxes if there is none. An
// entry still marked as changed is stored first.
void TfrmNotensammlung::LoadEintrag()
{
    ui::StringGridModel *g = sgSchueler->grid();
    if (g->gridRows() <= 1)
        return;
    if (FDataChanged && !SaveEintrag())
        return; // the unsaved entry stays on screen
    FNID = -1;
    FGeladen = TNotensammlungZeile();
    // If no pupil row is current, the first one is taken; row 0 is the heading.
    const int row = qMax(1, sgSchueler->currentGridRow());
    bool ok = false;
    FSID = g->cell(row, SpID).toInt(&ok);
    if (!ok)
        FSID = -1;
    if (pnNoten->isVisible() || !FFachKZ.isEmpty()) {
        // Keeps the editor's change signal quiet while the boxes are cleared and filled. Database
        // errors are caught inside this stretch, so the flag is always taken back below.
        FLaden = true;
        eNote->clear();
        eAnmerkung->clear();
        eKurs->setEditText(QString());
        eFachName->setEditText(QString());
        eText->clear();
        pnName->setText(QLatin1Char(' ') + g->cell(row, SpName) + QStringLiteral("   ") + lbKlassenwort->text() +
                        QLatin1Char(' ') + g->cell(row, SpKlasse));
        try {
            TNotensammlungRepository repo(FDB);
            // Pupil, year, half-year and subject find the entry. If there is none, FNID stays -1,
            // and SaveEintrag() takes that as the sign to create one.
            if (const auto z = repo.find(FSID, FSJ, FHJ, FFachKZ)) {
                FNID = z->ID;
                // This copy is what SaveEintrag() hands over as the old state, so that changes
                // made meanwhile at another machine are noticed.
                FGeladen = *z;
                eNote->setText(z->Note);
                eAnmerkung->setText(z->Anmerkung);
                eKurs->setEditText(z->Kurs);
                eText->loadData(z->Text.toUtf8(), wp::Format::Utf8);
                eFachName->setEditText(z->FachName);
            }
        } catch (const db::Error &e) {
            ShowMessageDialog(this, QStringLiteral("Datenbankfehler"), MsgText(e.message()), QStringLiteral("W"));
        }
        // SaveEintrag() looks at this flag too; left set by the loading, it would have an
        // untouched entry written.
        eText->setModified(false);
        FLaden = false;
        spalte6();
        if (eText->isVisible()) {
            eText->setFocus();
            eText->moveCursor(QTextCursor::End);
        } else {
            eNote->setFocus();
            eNote->end(false);
        }
    }
    // Comes after the boxes are filled, so that the new entry starts out unchanged, with grey bar
    // and disabled save button.
    SetMDataChanged(false);
    if (FSID >= 0)
        LoadSchueler(FSID, FDB);
    loadSchuelerBild();
}

// Writes the short mark of the entry on screen into the current row: the grade, followed by "T" if
// there is text. Grade "2" with a text gives "2T", a text alone "T", an empty entry nothing. Text
// of blanks only does not count.
void TfrmNotensammlung::spalte6()
{
    const int row = sgSchueler->currentGridRow();
    if (row < 1)
        return;
    const bool text = !eText->toPlainText().trimmed().isEmpty();
    sgSchueler->grid()->setCell(row, SpEintrag, eNote->text() + (text ? QStringLiteral("T") : QString()));
}

// Stores the entry on screen. True means the caller may go on, which includes having nothing to
// store or no pupil or subject; false means that writing failed, the typing is still there and the
// entry must not be replaced.
bool TfrmNotensammlung::SaveEintrag()
{
    if ((!FDataChanged && !eText->isModified()) || FSID < 0 || FFachKZ.isEmpty())
        return true;
    const QString text = eText->toPlainText();
    TNotensammlungWerte w;
    w.Note = eNote->text();
    w.Text = text;
    w.Kurs = eKurs->currentText();
    w.Anmerkung = eAnmerkung->text();
    w.FachName = eFachName->currentText();
    w.Art = 0;
    w.Lehrer = FLehrerKZ;
    w.Block = 0;
    w.Wertung = -1;
    w.Datum = QDateTime::currentDateTime();
    QString alterCode; // the subject's code before another machine renamed it
    try {
        // Renamed meanwhile at another machine: the writer follows the subject's row, in
        // the write's own transaction, so the entry goes where the subject's entries went.
        TNotensammlungRepository repo(FDB);
        repo.setFach(FFachID);
        // Three cases: an entry that was loaded is changed in its row, compared with FGeladen; one
        // that was not found is created; and if the loaded row no longer exists, the entry is
        // written by pupil, year, half-year and subject. The last two return the row's ID in FNID.
        if (FNID >= 0 && FGeladen.ID == FNID && repo.aendern(FGeladen, w)) {
            // stored in the row shown, over what was loaded
        } else if (FNID < 0) {
            // None was found: one another machine made meanwhile is not written over unseen.
            repo.anlegen(FSID, FSJ, FHJ, FFachKZ, w, &FNID);
        } else {
            // The row went away meanwhile: the key decides.
            repo.write(FSID, FSJ, FHJ, FFachKZ, w, &FNID);
        }
        // The row is read back because it becomes the old state for the next save; with the former
        // copy, the window's own change would look like one from elsewhere.
        if (const auto z = repo.loadById(FNID)) {
            FGeladen = *z;
            // Blanks at the ends and upper or lower case do not count as a rename: "De " and "DE"
            // are the same code. After a real one, FFachKZ follows, so that later loads and saves
            // use the new code.
            if (db::upperCase(z->FachKZ.trimmed()) != db::upperCase(FFachKZ.trimmed())) {
                alterCode = FFachKZ;
                FFachKZ = z->FachKZ;
            }
        }
    } catch (const TEintragGeaendert &e) {
        // The typing stays; saved again, it goes over the entry as it is now.
        FGeladen = e.Jetzt;
        FNID = e.Jetzt.ID;
        ShowMessageDialog(this, QStringLiteral("Nicht gespeichert"),
                          MsgText(db::Error(db::ErrorCode::RecordChanged, QString()).message()) +
                              QStringLiteral("<br><br>Am anderen Arbeitsplatz ge\u00E4ndert: ") +
                              MsgText(e.Spalten.join(QStringLiteral(", "))) +
                              QStringLiteral("<br><br>Ihre Eingaben stehen noch im Fenster; pr\u00FCfen Sie sie und "
                                             "speichern Sie erneut."),
                          QStringLiteral("W"), QStringLiteral("signal"));
        return false;
    } catch (const TNoteUnbekannt &e) {
        // The grade stays on screen, marked, to be typed again.
        ShowMessageDialog(this, QStringLiteral("Note unbekannt"), MsgText(e.message()), QStringLiteral("W"),
                          QStringLiteral("signal"));
        // Selecting the whole grade lets the next typing replace it.
        if (eNote->isVisible()) {
            eNote->setFocus();
            eNote->selectAll();
        }
        return false;
    } catch (const db::Error &e) {
        // Nothing is lost: the values stay on screen and still count as changed.
        ShowMessageDialog(this, QStringLiteral("Fehler beim Speichern"), MsgText(e.message()), QStringLiteral("W"),
                          QStringLiteral("signal"));
        return false;
    }
    spalte6();
    // Both marks have to go, since either of them alone makes the next call write again.
    eText->setModified(false);
    SetMDataChanged(false);
    // Reported last, when the entry is stored and the marks are already reset.
    if (!alterCode.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Fach umbenannt"),
                          QStringLiteral("Das Fach <b>%1</b> wurde inzwischen an einem anderen Arbeitsplatz in <b>%2</b> "
                                         "umbenannt. Der Eintrag wurde unter <b>%2</b> gespeichert.")
                              .arg(MsgText(alterCode), MsgText(FFachKZ)),
                          QStringLiteral("I"));
    return true;
}

// Enter and the save button: store, then go to the next pupil. On the last pupil the entry is
// stored and stays on screen; after a failed save the window does not move on either.
void TfrmNotensammlung::naechster()
{
    if (!SaveEintrag())
        return;
    const int row = sgSchueler->currentGridRow();
    if (row >= 1 && row < sgSchueler->grid()->gridRows() - 1)
        SelectRow(row + 1);
}

// Moves to a pupil by row number. Rows outside the list are ignored, so callers may pass row + 1
// or row - 1 unchecked: going up from pupil 1 gives 0, the heading, and nothing happens.
void TfrmNotensammlung::SelectRow(int row)
{
    if (row < 1 || row >= sgSchueler->grid()->gridRows())
        return;
    // Stored before the grid moves, so after a failure the marked row and the boxes still belong
    // to the same pupil.
    if (FDataChanged && !SaveEintrag())
        return;
    sgSchueler->setCurrentCell(row, SpName);
    // Moving the current cell by program is no click, and the grid is connected by its click
    // signal only; the entry has to be loaded here.
    LoadEintrag();
}

void TfrmNotensammlung::keyPressEvent(QKeyEvent *event)
{
    // The page keys turn from pupil to pupil on the input page; elsewhere they keep their usual
    // effect.
    if (pgc->currentWidget() == tbsEingabe &&
        (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp)) {
        const int row = sgSchueler->currentGridRow();
        SelectRow(event->key() == Qt::Key_PageDown ? row + 1 : row - 1);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmNotensammlung::eventFilter(QObject *watched, QEvent *event)
{
    // The editor would use the page keys for scrolling, so they are passed to the window's own
    // handler. "#" is swallowed and starts the replacement instead; typed into the text, it never
    // appears itself.
    if (watched == eText && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_PageDown || k->key() == Qt::Key_PageUp) {
            keyPressEvent(k);
            return true;
        }
        if (k->text() == QLatin1String("#")) {
            hashWort();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Replaces the word before the cursor by the text it stands for. The word goes even if it is
// unknown, and the entry counts as changed in any case.
void TfrmNotensammlung::hashWort()
{
    QTextCursor c = eText->textCursor();
    c.clearSelection();
    const QString block = c.block().text();
    int anfang = c.positionInBlock();
    // Goes back to the last blank or the start of the paragraph. In "Heute vn" with the cursor at
    // 8 it stops at 6, the word is "vn", and the two characters are selected and removed.
    while (anfang > 0 && !block.at(anfang - 1).isSpace())
        --anfang;
    const QString wort = block.mid(anfang, c.positionInBlock() - anfang);
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, c.positionInBlock() - anfang);
    c.removeSelectedText();
    // The editor inserts at its own cursor, so the moved copy has to be put back first.
    eText->setTextCursor(c);
    // A "#" typed after a blank gives an empty word, for which nothing is looked up or inserted. A
    // "#" inside the found text stands for a line break.
    if (const std::optional<QString> text = wort.isEmpty() ? std::nullopt : hashText(wort))
        eText->insertText(QString(*text).replace(QLatin1Char('#'), QLatin1Char('\n')));
    SetMDataChanged(true);
}

void TfrmNotensammlung::textLoeschen()
{
    closeTBSelect();
    ui::MessageRequest frage;
    frage.title = ZLProgName();
    frage.content = QStringLiteral("Möchten Sie den Text wirklich löschen?");
    frage.icon = ui::Icon::Question;
    frage.buttons = {QStringLiteral("Ja"), QStringLiteral("Nein")};
    frage.defaultButton = 2;
    // Answers count from 1, so only "Ja" goes on; "Nein" is the default button.
    if (ui::Presenter::instance().showMessage(this, frage) != 1)
        return;
    eText->clear();
    // The emptied text has to count as changed, or naechster() would move on without writing it.
    // The entry's row is kept and stored with an empty text.
    eText->setModified(true);
    SetMDataChanged(true);
    naechster();
}

void TfrmNotensammlung::textbausteine()
{
    if (!gTextbausteine)
        return;
    // The text blocks are set to the current subject. The context menu uses the same area later
    // when it stores marked text as a new block.
    gTextbausteine->ABereich = FachKZFromName(FFachKZ);
    ShowTBSelectZeugnis(this, eText, false);
    // Marked at once, whether or not a block is inserted, so the entry is written at the next
    // save.
    SetMDataChanged(true);
}

void TfrmNotensammlung::closeTBSelect()
{
    // The selection window is shared with other forms; it is closed only if it was opened for this
    // one.
    if (frmTBSelectZeugnis && frmTBSelectZeugnis->AMainForm == this)
        frmTBSelectZeugnis->close();
}

void TfrmNotensammlung::loadSchuelerBild()
{
    QImage bild;
    try {
        if (FSID >= 0)
            bild = LoadBild(FDB, FSID);
    } catch (const db::Error &e) {
        // A photo that cannot be read does not stop the entry: the loss is reported and the
        // picture stays hidden.
        VerbindungVerlorenMelden(this, e, QStringLiteral("Das Foto wird nicht angezeigt."));
        bild = QImage();
    }
    imSchuelerBild->setVisible(!bild.isNull());
    // Scaled into the 72 by 90 label without distortion: a square photo of 300 by 300 becomes 72
    // by 72.
    if (!bild.isNull())
        imSchuelerBild->setPixmap(
            QPixmap::fromImage(bild.scaled(imSchuelerBild->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmNotensammlung::textMenue(const QPoint &pos)
{
    QMenu m(this);
    m.setObjectName(QStringLiteral("pMenueText"));
    m.addAction(QStringLiteral("Rückgängig"), eText, &QTextEdit::undo);
    m.addSeparator();
    m.addAction(QStringLiteral("Ausschneiden"), eText, &QTextEdit::cut);
    m.addAction(QStringLiteral("Kopieren"), eText, &QTextEdit::copy);
    m.addAction(QStringLiteral("Einfügen"), eText, &QTextEdit::paste);
    m.addSeparator();
    m.addAction(QStringLiteral("Schriftanzeige vergrößern"), this, [this] { eText->setZoom(eText->zoomPercent() + 20); });
    m.addAction(QStringLiteral("Schriftanzeige verkleinern"),
                this, [this] { eText->setZoom(qMax(20, eText->zoomPercent() - 20)); });
    m.addAction(QStringLiteral("Alles Markieren"), eText, &QTextEdit::selectAll);
    m.addSeparator();
    m.addAction(QStringLiteral("Markierten Text aus Textbaustein speichern"), this, [this] {
        if (!gTextbausteine || !gProg || !gProg->CheckPWAdmin())
            return;
        // Qt returns the paragraph ends of a selection as a special separator character, which has
        // to become a line break before the text is stored.
        const QString text = eText->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')).trimmed();
        if (text.isEmpty()) {
            ShowPlainMessage(QStringLiteral("Bitte zunächst den gewünschten Text mit der Maus markieren"));
            return;
        }
        gTextbausteine->DLGTBNewFromText(QString(), text, gTextbausteine->ABereich, 0, false, this);
    });
    m.exec(eText->mapToGlobal(pos));
}

// The common check of all ways to close: the button, the title bar and Esc. False keeps the window
// open, which happens only if saving failed and the user does not choose to give up the changes.
bool TfrmNotensammlung::Schliessen()
{
    closeTBSelect();
    if (!SaveEintrag()) {
        if (ShowQuestionDialog(this, QStringLiteral("Eintrag nicht gespeichert"),
                               QStringLiteral("Der Eintrag konnte nicht gespeichert werden. Möchten Sie das Fenster "
                                              "trotzdem schließen? Die Änderungen gehen dann verloren."),
                               QStringLiteral("Ohne Speichern schließen"), QStringLiteral("Zurück")) != 1)
            return false;
        // With both marks taken back, a second pass through here during the same closing finds
        // nothing to store and does not ask again.
        SetMDataChanged(false);
        eText->setModified(false);
    }
    // The sort order is remembered here and read back by Vorbereiten().
    if (gOptions)
        gOptions->WriteDBInteger(QStringLiteral("NOTENSAMMLUNG"), QStringLiteral("ixSchueler"), cbSort->currentIndex());
    return true;
}

void TfrmNotensammlung::closeEvent(QCloseEvent *event)
{
    if (!Schliessen()) {
        event->ignore();
        return;
    }
    // QDialog's handler calls reject() on a visible dialog, so Schliessen() runs once more; by
    // then the entry is stored or given up.
    QDialog::closeEvent(event);
}

// Esc ends up here and would otherwise close the window without storing.
void TfrmNotensammlung::reject()
{
    if (Schliessen())
        QDialog::reject();
}
