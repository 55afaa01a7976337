/*
 * Keeps a tool window beside a report form and inserts text modules, recent texts, notes, grade
 * abbreviations, special characters or forms of address into its editor. ShowTBSelectZeugnis()
 * creates or reuses the single window, tells it which form and editor to serve, and refreshes it.
 * Uebernehmen() asks textToInsert() for the text of the current tab, passes it to
 * insertIntoEditor() and then closes the window unless it is pinned. Filters and recent texts are
 * shared through gTextbausteine, and the notes depend on the current gSchueler. Closing deletes
 * the window, so code that needs it again later hides it instead.
 */
#include "reportcards/fTBSelectZeugnis.h"

#include "core/Data.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fDLGAuswahldatenDBEdit.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Editor.h"
#include "records/ZLSchueler.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauGrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The one open picker. The QPointer turns null by itself when closing deletes the window, and
// ShowTBSelectZeugnis() then creates a new one.
QPointer<TfrmTBSelectZeugnis> frmTBSelectZeugnis;

namespace {

QString s_kategorie;  // the notes category chosen last in this run; empty: all

// Starts with a fixed header row and no entries. Row 0 stays the header later on, which is why the
// code reading these grids accepts rows from 1 upwards.
ui::StringGrid *oneColumnGrid(QWidget *parent, const char *name)
{
    auto *g = new ui::StringGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->grid()->setGridSize(1, 1);
    g->grid()->setFixed(1, 0);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Wraps the content in a page with an optional widget above it. The content takes all the spare
// height, and the returned page is what later code compares with currentWidget().
QWidget *page(QTabWidget *tabs, const char *name, const QString &caption, QWidget *content, QWidget *above = nullptr)
{
    auto *w = new QWidget(tabs);
    w->setObjectName(QLatin1String(name));
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(2, 2, 2, 2);
    if (above)
        l->addWidget(above);
    content->setParent(w);
    l->addWidget(content, 1);
    tabs->addTab(w, caption);
    return w;
}

}  // namespace

// A hook that other code fills by assigning to the returned reference. While it is empty, editing
// the collection is disabled. The constructor reads it to enable the button and the menu entry, so
// it has to be set before the window is created.
std::function<void()> &TfrmTBSelectZeugnis::TableEditor()
{
    static std::function<void()> f;
    return f;
}

// The same kind of hook for printing the list. Its menu action calls it without another test,
// because the action is enabled only if the hook was set when the window was built.
std::function<void()> &TfrmTBSelectZeugnis::ListPrint()
{
    static std::function<void()> f;
    return f;
}

TfrmTBSelectZeugnis::TfrmTBSelectZeugnis(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmTBSelectZeugnis"));
    // Closing destroys the window, while hide() keeps it alive. The actions below that open other
    // windows therefore hide and show it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8("Textbausteine auswählen"));
    setMinimumSize(480, 250);
    TZLTextbausteine &tb = *gTextbausteine;

    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    const tbgrid::Filters filter = tbgrid::makeFilters(this);
    cbSammlung = filter.sammlung;
    lbBereich = filter.bereichLabel;
    cbBereich = filter.bereich;
    cbTBWertung = filter.wertung;
    filters->addStretch();
    filters->addWidget(cbSammlung);
    filters->addWidget(lbBereich);
    filters->addWidget(cbBereich);
    filters->addWidget(cbTBWertung);
    layout->addLayout(filters);

    pgc = new QTabWidget(this);
    pgc->setObjectName(QStringLiteral("pgc"));
    sgTB = tbgrid::makeGrid(this);
    sgLetzteBausteine = oneColumnGrid(this, "sgLetzteBausteine");
    sgNotizen = oneColumnGrid(this, "sgNotizen");
    sgNotenfelder = new ui::StringGrid(this);
    sgNotenfelder->setObjectName(QStringLiteral("sgNotenfelder"));
    sgNotenfelder->grid()->setGridSize(1, 2);
    sgNotenfelder->grid()->setFixed(1, 0);
    eKategorie = new QComboBox(this);
    eKategorie->setObjectName(QStringLiteral("eKategorie"));
    tbsBausteinsammlung = page(pgc, "tbsBausteinsammlung", QStringLiteral("Textbausteine"), sgTB);
    tbsLetzteBausteine = page(pgc, "tbsLetzteBausteine", QStringLiteral("Zuletzt verwendet"), sgLetzteBausteine);
    tbsNotizen = page(pgc, "tbsNotizen", QStringLiteral("Notizen"), sgNotizen, eKategorie);
    tbsNoten = page(pgc, "tbsNoten", QStringLiteral("Notenfelder"), sgNotenfelder);
    layout->addWidget(pgc, 1);

    auto *chars = new QHBoxLayout;
    const char16_t *captions[] = {u"\u201E", u"\u201C", u"\u2026", u"\u2014", u"\u2022/\u2022",
                                  u"",       u"\u00D8", u"\u00BD", u"\u00B1", u"\u00A9"};
    // The loop bound must match the number of captions. The caption itself is the text that gets
    // inserted, so changing a caption changes what the button writes.
    for (int i = 0; i < 10; ++i) {
        auto *b = new QPushButton(QString::fromUtf16(captions[i]), this);
        b->setObjectName(i < 9 ? QStringLiteral("B%1").arg(i + 1) : QStringLiteral("b10"));
        b->setFixedWidth(34);
        connect(b, &QPushButton::clicked, this, [this, b] {
            if (insertIntoEditor(b->text()))
                afterInsert();
        });
        charButtons << b;
        chars->addWidget(b);
    }
    btSchuelername = new QPushButton(QString::fromUtf8("Schülername einfügen"), this);
    btSchuelername->setObjectName(QStringLiteral("btSchuelername"));
    pmnuAnreden = new QMenu(this);
    pmnuAnreden->setObjectName(QStringLiteral("pmnuAnreden"));
    chars->addWidget(btSchuelername);
    chars->addStretch();
    layout->addLayout(chars);

    auto *buttons = new QHBoxLayout;
    cbNZ = new QCheckBox(QStringLiteral(" NZ"), this);
    cbNZ->setObjectName(QStringLiteral("cbNZ"));
    cbNZ->setToolTip(QString::fromUtf8("Bei Auswahl von mehreren Bausteinen, wird für jeden Baustein eine neue Zeile im Text begonnen."));
    // Checked means the window stays open after an insertion; Uebernehmen() closes it only while
    // this is unchecked.
    btCloseAfterInsert = new QToolButton(this);
    btCloseAfterInsert->setObjectName(QStringLiteral("btCloseAfterInsert"));
    btCloseAfterInsert->setCheckable(true);
    btCloseAfterInsert->setText(QString::fromUtf8("\U0001F4CC"));
    btCloseAfterInsert->setToolTip(QString::fromUtf8("Fenster nach dem Einfügen geöffnet lassen"));
    btAusrichten = new QPushButton(QStringLiteral("Ausrichten"), this);
    btAusrichten->setObjectName(QStringLiteral("btAusrichten"));
    btAusrichten->setToolTip(QStringLiteral("Fenster nebeneinander ausrichten"));
    btTBEdit = new QPushButton(QStringLiteral("Bearbeiten"), this);
    btTBEdit->setObjectName(QStringLiteral("btTBEdit"));
    btTBEdit->setToolTip(QStringLiteral("Textbausteinsammlung bearbeiten"));
    btHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btOK = new QPushButton(QString::fromUtf8("Übernehmen"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(QString::fromUtf8("Schließen"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    for (QWidget *w : std::initializer_list<QWidget *>{cbNZ, btCloseAfterInsert, btAusrichten, btTBEdit, btHelp})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    pmnuTextbausteine = new QMenu(this);
    pmnuTextbausteine->setObjectName(QStringLiteral("pmnuTextbausteine"));
    QAction *acEdit = pmnuTextbausteine->addAction(QStringLiteral("Textbausteinsammlung bearbeiten"));
    QAction *acNKZ = pmnuTextbausteine->addAction(QString::fromUtf8("Notenkürzel bearbeiten"));
    QAction *acPrint = pmnuTextbausteine->addAction(QStringLiteral("Textbausteinliste drucken"));
    QAction *acDelete = pmnuTextbausteine->addAction(
        QString::fromUtf8("Liste \"Zuletzt verwendet\" löschen"));
    acDelete->setObjectName(QStringLiteral("pmnuDeleteTBZuletztVerwendet"));
    acEdit->setEnabled(bool(TableEditor()));
    btTBEdit->setEnabled(bool(TableEditor()));
    acPrint->setEnabled(bool(ListPrint()));
    for (ui::StringGrid *g : std::initializer_list<ui::StringGrid *>{sgTB, sgLetzteBausteine, sgNotizen, sgNotenfelder}) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint &p) { pmnuTextbausteine->popup(g->viewport()->mapToGlobal(p)); });
        // In the module grid, a double click to the right of ColBereich does nothing. In the other
        // three grids every column inserts the row.
        connect(g, &QAbstractItemView::doubleClicked, this, [this, g](const QModelIndex &index) {
            if (g == sgTB && g->grid()->gridCol(index) > tbgrid::ColBereich)
                return;
            Uebernehmen();
        });
    }
    // Only the module grid gets the filter, so Enter inserts directly from that list alone.
    sgTB->installEventFilter(this);

    // Shared by the menu entry and the button. The picker stays on top of other windows, so it is
    // hidden while the editor runs. Afterwards both lists are read again, as modules may have
    // changed.
    auto editCollection = [this] {
        if (!TableEditor() || !gProg->CheckPWAdmin())
            return;
        hide();
        TableEditor()();
        show();
        TBTableFill();
        fillLetzte();
    };
    connect(acEdit, &QAction::triggered, this, editCollection);
    connect(btTBEdit, &QPushButton::clicked, this, editCollection);
    // Needs the admin password check as well. Only the grade list is refilled afterwards, because
    // this dialog edits nothing else shown here.
    connect(acNKZ, &QAction::triggered, this, [this] {
        if (!gProg->CheckPWAdmin())
            return;
        hide();
        DLGAuswahldatenEdit(QStringLiteral("NKZ"), QString::fromUtf8("Notenkürzel"));
        show();
        fillNotenfelder();
    });
    connect(acPrint, &QAction::triggered, this, [this] {
        hide();
        ListPrint()();
        show();
    });
    connect(acDelete, &QAction::triggered, this, [this] {
        gTextbausteine->ListeLetzteBausteine.clear();
        fillLetzte();
    });
    connect(btOK, &QPushButton::clicked, this, &TfrmTBSelectZeugnis::Uebernehmen);
    connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(btAusrichten, &QPushButton::clicked, this, &TfrmTBSelectZeugnis::ausrichten);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QString::fromUtf8("Textbausteine aus Liste auswählen"),
            QString::fromUtf8(
                "<b>Einzelnen Baustein einfügen</b><br>Doppelklick auf die Zeile des Bausteins.<br><br>"
                "<b>Mehrere Bausteine einfügen</b><br>Die Bausteine in der Spalte \"M\" ankreuzen und \"Übernehmen\" "
                "wählen.<br><br><b>Filter</b><br>Über die Auswahl oben lassen sich die Bausteine nach Fachbereich und "
                "Wertungsstufe eingrenzen; die Zifferntasten 0 bis 9 wählen die Wertungsstufe.<br><br>"
                "<b>Fenster geöffnet lassen</b><br>Mit der Stecknadel bleibt das Fenster nach dem Einfügen geöffnet."
                "<br><br><b>Nebeneinander</b><br>\"Ausrichten\" stellt dieses Fenster und das Zeugnis nebeneinander."
                "<br><br><b>Kürzel eintippen</b><br>Im Zeugnis ein Kürzel schreiben und die Taste \"#\" drücken: der "
                "Baustein ersetzt das Kürzel."),
            QStringLiteral("I"));
    });
    connect(btSchuelername, &QPushButton::clicked, this, [this] {
        pmnuAnreden->popup(btSchuelername->mapToGlobal(btSchuelername->rect().bottomLeft()));
    });
    // The menu is rebuilt each time it opens, so that its entries fit the pupil who is current at
    // that moment.
    connect(pmnuAnreden, &QMenu::aboutToShow, this, [this] {
        pmnuAnreden->clear();
        const QStringList anreden = Anreden();
        for (int i = 0; i < anreden.size(); ++i) {
            // Entries 0 to 3 from Anreden() are forms of the name; the line separates them from
            // the pronouns and titles that follow.
            if (i == 4)
                pmnuAnreden->addSeparator();
            QAction *a = pmnuAnreden->addAction(anreden.at(i));
            a->setObjectName(QStringLiteral("pmnuP%1").arg(i));
            // Ends the text with exactly one space, so that typing can go on directly after it.
            // The text is captured by value because the menu is cleared before its next use.
            const QString text = anreden.at(i).trimmed() + QLatin1Char(' ');
            connect(a, &QAction::triggered, this, [this, text] {
                if (insertIntoEditor(text))
                    afterInsert();
            });
        }
    });
    tbgrid::connectFilters(this, cbSammlung, cbBereich, cbTBWertung, [this] { TBTableFill(); });
    // Index 0 stands for all categories and is stored as an empty string, which makes fillNotes()
    // leave out the category condition.
    connect(eKategorie, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        s_kategorie = index <= 0 ? QString() : eKategorie->currentText();
        fillNotes();
    });
    // Connected after the pages were added, so building the tabs does not trigger a refresh.
    connect(pgc, &QTabWidget::currentChanged, this, [this] { UpdateDaten(); });

    tbgrid::placeWindow(this);
    tbgrid::fillSammlungen(cbSammlung);
    tbgrid::fillWertungen(cbTBWertung);
    tb.SetFachbereiche();
    // The tick box starts from the store's setting and is written back by Uebernehmen().
    cbNZ->setChecked(tb.NeueZeile);
    TBTableFill();
    fillLetzte();
    fillNotenfelder();
}

TfrmTBSelectZeugnis::~TfrmTBSelectZeugnis() = default;

// The OK button depends on the number of modules only while their tab is in front; the other tabs
// leave it enabled.
void TfrmTBSelectZeugnis::TBTableFill()
{
    const int n = tbgrid::fill(sgTB, cbBereich, lbBereich, cbTBWertung, QStringLiteral("  "));
    btOK->setEnabled(n > 0 || pgc->currentWidget() != tbsBausteinsammlung);
}

// Runs on a tab change, when the window is activated and when it is shown again. The notes need
// database queries, so they are read only while their tab is visible.
void TfrmTBSelectZeugnis::UpdateDaten()
{
    fillLetzte();
    if (pgc->currentWidget() == tbsNotizen)
        fillNotes();
    // One grid row is the header, so there are modules to insert only when the count is above 1.
    btOK->setEnabled(pgc->currentWidget() != tbsBausteinsammlung || sgTB->grid()->gridRows() > 1);
}

// Row 0 holds the heading and entry i goes to row i + 1, so three recent texts make four rows.
void TfrmTBSelectZeugnis::fillLetzte()
{
    const QStringList &list = gTextbausteine->ListeLetzteBausteine;
    ui::StringGridModel *m = sgLetzteBausteine->grid();
    m->setGridSize(1 + int(list.size()), 1);
    m->setCell(0, 0, QStringLiteral("Zuletzt verwendet"));
    for (int i = 0; i < list.size(); ++i)
        m->setCell(i + 1, 0, list.at(i));
}

// Reloads the categories first and the notes second, since the first step may reset the category
// that the second one filters by. Without a current pupil the query runs with PID -1 and the
// heading contains no name.
void TfrmTBSelectZeugnis::fillNotes()
{
    ui::StringGridModel *m = sgNotizen->grid();
    const QString vorname = gSchueler ? gSchueler->Vorname : QString();
    const QString name = gSchueler ? gSchueler->Name : QString();
    db::Connection &c = dmData->DB();
    {
        const QSignalBlocker block(eKategorie);
        eKategorie->clear();
        eKategorie->addItem(QStringLiteral("<Alle>"));
        db::Rows k = c.query(QStringLiteral("SELECT Kategorie FROM Dokumente GROUP BY Kategorie ORDER BY Kategorie"));
        while (k.next())
            if (!k.value(0).toString().isEmpty())
                eKategorie->addItem(k.value(0).toString());
        const int i = eKategorie->findText(s_kategorie);
        eKategorie->setCurrentIndex(i < 1 ? 0 : i);
        // A remembered category that no longer exists is dropped. Otherwise the box would show
        // "<Alle>" while the query still filtered by the old name.
        if (i < 1)
            s_kategorie.clear();
    }
    QString sql = QStringLiteral("SELECT DatumE, Bezeichnung, Bemerkung FROM dokumente WHERE PID=:PID AND Typ=:DocTyp");
    db::Params p{{QStringLiteral("PID"), gSchueler ? gSchueler->ID : -1}, {QStringLiteral("DocTyp"), QStringLiteral("NOTIZ")}};
    if (!s_kategorie.isEmpty()) {
        sql += QStringLiteral(" AND Kategorie=:Kategorie");
        p.insert(QStringLiteral("Kategorie"), s_kategorie);
    }
    // The category is passed as a bound parameter, so quotes in its name cannot break the
    // statement. The newest notes come first.
    db::Rows q = c.query(sql + QStringLiteral(" ORDER BY DatumE DESC"), p);
    QStringList notes;
    while (q.next())
        notes << q.value(2).toString();
    m->setGridSize(1 + int(notes.size()), 1);
    m->setCell(0, 0, QStringLiteral("Notizen zu ") + vorname + QLatin1Char(' ') + name);
    for (int i = 0; i < notes.size(); ++i)
        m->setCell(i + 1, 0, notes.at(i));
    // Notes can run over several lines, so the row heights are fitted once the cells are filled.
    sgNotizen->resizeRowsToContents();
}

// Without gOptions only the header row remains.
void TfrmTBSelectZeugnis::fillNotenfelder()
{
    QStringList entries;
    if (gOptions)
        gOptions->AuswahldatenSetStringsKZName(entries, QStringLiteral("NKZ"), QString());
    ui::StringGridModel *m = sgNotenfelder->grid();
    m->setGridSize(1 + int(entries.size()), 2);
    m->setRowCells(0, {QString::fromUtf8("Kürzel"), QStringLiteral("Bezeichnung")});
    // Splits at the first "=" only: "a=b=c" gives the abbreviation "a" and the name "b=c".
    for (int i = 0; i < entries.size(); ++i)
        m->setRowCells(i + 1, {entries.at(i).section(QLatin1Char('='), 0, 0), entries.at(i).section(QLatin1Char('='), 1)});
}

// Builds the forms of address for the current pupil, with TrimTBString() resolving the
// placeholders. The order is fixed by its caller, which sets a separator before index 4, so a new
// name form added at the front would shift that line.
QStringList TfrmTBSelectZeugnis::Anreden() const
{
    const TZLTextbausteine &tb = *gTextbausteine;
    const QString vorname = gSchueler ? gSchueler->Vorname : QString();
    const QString name = gSchueler ? gSchueler->Name : QString();
    QStringList out{tb.TrimTBString(QString::fromUtf8("<Schülervorname>")),
                    tb.TrimTBString(QString::fromUtf8("<Schülervornames>")), name, vorname + QLatin1Char(' ') + name};
    for (const char *a : {"<Er/Sie>", "<Sein/Ihr>", "<Der Schüler/Die Schülerin>", "<des Schülers/der Schülerin>",
                          "<Der Kandidat/Die Kandidatin>", "<Der zu Beurteilende/Die zu Beurteilende>",
                          "<Der Kursteilnehmer/Die Kursteilnehmerin>", "Du", "Dein"})
        out << tb.TrimTBString(QString::fromUtf8(a));
    return out;
}

// Picks the source by the tab in front and returns an empty string when there is nothing to
// insert. On the module tab it also changes state: the chosen texts enter the recent list here,
// before it is known whether the insertion succeeds.
QString TfrmTBSelectZeugnis::textToInsert()
{
    TZLTextbausteine &tb = *gTextbausteine;
    QWidget *current = pgc->currentWidget();
    if (current == tbsBausteinsammlung) {
        const QList<int> ticked = tbgrid::tickedRows(sgTB);
        for (int r : ticked)
            tb.ListeLetzteBausteineAdd(sgTB->grid()->cell(r, tbgrid::ColText));
        QString text = ticked.isEmpty() ? QString() : tb.GetTBFromCode(tbgrid::codesOfTicked(sgTB));
        fillLetzte();
        // Fallback for a selection without ticks: the current row is taken, so a double click or
        // Enter works without ticking anything first. Ticked rows win whenever they yield text.
        const int row = sgTB->currentGridRow();
        if (text.isEmpty() && row >= 1) {
            // The current row's module itself, so that a formatted module is inserted, not its label.
            const int id = tbgrid::moduleId(sgTB, row);
            const QString raw = dmData->DB()
                                    .scalar(QStringLiteral("SELECT Text FROM Textbausteine WHERE ID=:ID"),
                                            {{QStringLiteral("ID"), id}})
                                    .toString();
            // The raw text goes into the recent list and the resolved text is inserted. Choosing
            // it again from that list calls TrimTBString() anew, so placeholders can follow
            // another pupil.
            tb.ListeLetzteBausteineAdd(raw);
            text = tb.TrimTBString(raw);
        }
        return text;
    }
    if (current == tbsLetzteBausteine) {
        const int row = sgLetzteBausteine->currentGridRow();
        return row >= 1 ? tb.TrimTBString(sgLetzteBausteine->grid()->cell(row, 0)) : QString();
    }
    // Notes are inserted as written, apart from spaces at the ends; no placeholders are resolved
    // in them.
    if (current == tbsNotizen) {
        const int row = sgNotizen->currentGridRow();
        return row >= 1 ? sgNotizen->grid()->cell(row, 0).trimmed() : QString();
    }
    // Remaining case, the grade tab: the abbreviation from column 0 is inserted, not the name
    // beside it.
    const int row = sgNotenfelder->currentGridRow();
    return row >= 1 ? sgNotenfelder->grid()->cell(row, 0).trimmed() : QString();
}

// Returns true only when the editor accepted the text. An empty text fails silently, whereas a
// missing editor or a position that takes no text brings up a message.
bool TfrmTBSelectZeugnis::insertIntoEditor(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (!AWPT) {
        ShowMessageDialog(this, QStringLiteral("Textbaustein einfügen"),
                          QString::fromUtf8("Es ist kein Textfenster geöffnet, in das der Text eingefügt werden kann."),
                          QStringLiteral("I"));
        return false;
    }
    // Formatted modules go to the editor as UTF-8 bytes through a separate call; inserted as plain
    // text, their markup would show up in the report.
    const bool ok = IsRichTBText(text) ? AWPT->insertFormatted(text.toUtf8()) : AWPT->insertText(text);
    if (!ok) {
        ShowMessageDialog(this, QStringLiteral("Textbaustein einfügen"),
                          QString::fromUtf8("An dieser Stelle kann kein Text eingefügt werden.<br><br>Setzen Sie den "
                                            "Cursor in ein Textfeld."),
                          QStringLiteral("I"));
        return false;
    }
    // Marks the document as changed, and only after a successful insertion.
    AWPT->setModified(true);
    return true;
}

// Gives the keyboard back to the report, so the user can type on right after the inserted text.
void TfrmTBSelectZeugnis::afterInsert()
{
    if (AMainForm) {
        AMainForm->activateWindow();
        if (AWPT)
            AWPT->setFocus();
    }
}

// Common path for the button, double clicks and Enter. With nothing selected it returns early, and
// the window stays open even when it is not pinned.
bool TfrmTBSelectZeugnis::Uebernehmen()
{
    // Stored before textToInsert(), because the store builds the joined text of several modules
    // there.
    gTextbausteine->NeueZeile = cbNZ->isChecked();
    const QString text = textToInsert();
    if (text.isEmpty())
        return false;
    const bool ok = insertIntoEditor(text);
    if (ok) {
        afterInsert();
        ui::Presenter::instance().signal(QStringLiteral("signal"));
        // Clears the ticks after success, so a pinned window does not insert the same modules
        // again next time. After a failed insertion they are kept.
        tbgrid::untickAll(sgTB);
    }
    if (!btCloseAfterInsert->isChecked())
        close();
    return ok;
}

// Puts the picker at the right edge with its minimum width and gives the rest to the main form. On
// a free area of 1920 x 1040 at 0,0 with a minimum width of 480, the picker starts at x = 1919 -
// 480 = 1439, the form is 1920 - 480 = 1440 wide, and both are 960 high.
void TfrmTBSelectZeugnis::ausrichten()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const int h = avail.height() - 80;
    setGeometry(avail.right() - minimumWidth(), avail.top(), minimumWidth(), h);
    // The lower bound of 100 keeps the form from vanishing on a very narrow screen.
    if (AMainForm)
        AMainForm->setGeometry(avail.left(), avail.top(), qMax(100, avail.width() - minimumWidth()), h);
    // Pins the window, as the side-by-side layout would otherwise be gone after the first
    // insertion.
    btCloseAfterInsert->setChecked(true);
}

// Enter inserts the selection and is consumed here, so the grid does not act on it too.
bool TfrmTBSelectZeugnis::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sgTB && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Uebernehmen();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The rating shortcut gets the key first and refills the module grid through the callback; other
// keys go to the base class.
void TfrmTBSelectZeugnis::keyReleaseEvent(QKeyEvent *event)
{
    if (!tbgrid::ratingKeyReleased(this, event, [this] { TBTableFill(); }))
        QWidget::keyReleaseEvent(event);
}

// The window stays open while the user works elsewhere, so the recent list, and the notes if
// visible, are refreshed when it becomes active again. The event is still passed on.
bool TfrmTBSelectZeugnis::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        UpdateDaten();
    return QWidget::event(event);
}

// Saves the position while the window still exists. The bounds are shared with the modal picker,
// so either window's last position serves the next one opened. Hiding does not come through here.
void TfrmTBSelectZeugnis::closeEvent(QCloseEvent *event)
{
    tbgrid::rememberedBounds() = geometry();
    QWidget::closeEvent(event);
}

// Opens the picker on the grade tab or the module tab, depending on notenfelder. The returned
// pointer is valid only until the window is closed, as closing deletes it.
TfrmTBSelectZeugnis *ShowTBSelectZeugnis(QWidget *mainForm, wp::Editor *editor, bool notenfelder)
{
    if (!frmTBSelectZeugnis)
        frmTBSelectZeugnis = new TfrmTBSelectZeugnis(mainForm);
    TfrmTBSelectZeugnis *w = frmTBSelectZeugnis;
    // Set on each call, because a reused window may still point to the form and editor of an
    // earlier report.
    w->AMainForm = mainForm;
    w->AWPT = editor;
    w->pgc->setCurrentWidget(notenfelder ? w->tbsNoten : w->tbsBausteinsammlung);
    // Refreshed explicitly: setCurrentWidget() emits no change when the tab was already in front,
    // and the collection or filters may have changed since the last call.
    w->TBTableFill();
    w->UpdateDaten();
    w->show();
    w->raise();
    return w;
}
