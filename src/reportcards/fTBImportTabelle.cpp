/*
 * Collects text modules in an editable grid and hands them to the store in one transaction. Row 0
 * holds the headings, and DetectColumns finds the columns by them before cells are pasted through,
 * filled or stored. Rows are typed in or come through PasteText, which follows the column order on
 * screen; bracket placeholders are converted on pasting and again on storing. The button handlers
 * ask the user first and then call the public methods, which themselves ask nothing.
 */
#include "reportcards/fTBImportTabelle.h"

#include "core/Data.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "reportcards/ZLTextbau.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

// Works in two passes: fixed names first, then the remaining brackets one by one. "[Vorname]:
// [Er/Sie] [1/2]" becomes "<Schülervorname>: <Er/Sie> [1/2]".
QString ConvertTBVariables(const QString &text)
{
    QString t = text;
    // These names differ from ours, so they must be replaced before the general pass, which
    // changes only the brackets and keeps the name inside. The match is case-sensitive.
    const std::pair<const char *, const char *> named[] = {{"[Vorname]", "<Schülervorname>"},
                                                           {"[Nachname]", "<Schülername>"},
                                                           {"[Name]", "<Schülername>"},
                                                           {"[Folgeklasse]", "<SchülerNeueStufe>"},
                                                           {"[Wiederbeginn]", "<Konferenzdatum>"}};
    for (const auto &[from, to] : named)
        t.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    // A bracket part becomes a placeholder only when it is one: a known name, or an
    // alternative with words on both sides of "/" ("[Er/Sie]", not "[1/2]").
    static const QRegularExpression part(QStringLiteral("\\[([^\\[\\]]*)\\]"));
    // Exactly one "/" with at least one letter on each side: "Er/Sie" matches, "1/2" has no
    // letters and "a/b/c" has one slash too many. \p{L} covers umlauts too.
    static const QRegularExpression alternative(QStringLiteral("^[^/]*\\p{L}[^/]*/[^/]*\\p{L}[^/]*$"));
    QString out;
    qsizetype last = 0;
    // last is the end of the previous match, so the text between matches is copied unchanged. In
    // "Hat [1/2] x" the match spans 4 to 9: "Hat " is copied, then the bracket as it is, and last
    // becomes 9.
    for (auto it = part.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString inner = m.captured(1);
        out += QStringView(t).mid(last, m.capturedStart() - last);
        if (IsTBPlaceholderName(inner) || alternative.match(inner).hasMatch())
            out += QLatin1Char('<') + inner + QLatin1Char('>');
        else
            out += m.captured(0);
        last = m.capturedEnd();
    }
    // Copies the tail after the last match, or the whole text when nothing matched.
    out += QStringView(t).mid(last);
    return out;
}

// Sets up an empty grid and the handlers. The headings depend on the store and are written by
// Execute.
TfrmTBImportTabelle::TfrmTBImportTabelle(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTBImportTabelle"));
    setWindowTitle(QString::fromUtf8("Datenimport - Textbausteine aus Tabelle einfügen"));
    resize(900, 600);
    auto *layout = new QVBoxLayout(this);
    sg = new ui::StringGrid(this);
    sg->setObjectName(QStringLiteral("sg"));
    ui::StringGridModel *m = sg->grid();
    m->setGridSize(100, 4);
    // Row 0 is kept for the headings, which is why the loops over modules start at row 1.
    m->setFixed(1, 0);
    for (int c = 0; c < 4; ++c)
        m->setColumnEditor(c, ui::StringGridModel::Editor::Line);
    // Dragging changes only the shown order; the logical column numbers used with cell and setCell
    // stay the same.
    sg->horizontalHeader()->setSectionsMovable(true);
    sg->verticalHeader()->setSectionsMovable(true);
    sg->setGridColumnWidth(2, 500);
    // Lets eventFilter see the grid's key presses before the grid handles them.
    sg->installEventFilter(this);
    layout->addWidget(sg, 1);
    auto *buttons = new QHBoxLayout;
    btPaste = new QPushButton(QString::fromUtf8("Einfügen aus Zwischenablage"), this);
    btPaste->setObjectName(QStringLiteral("btPaste"));
    btHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btOK = new QPushButton(QString::fromUtf8("Übernehmen"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btClose = new QPushButton(QStringLiteral("Fertig"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    buttons->addWidget(btPaste);
    buttons->addWidget(btHelp);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btClose);
    layout->addLayout(buttons);

    pmnu = new QMenu(this);
    QAction *acBereich = pmnu->addAction(QString::fromUtf8("Bereich 1. Baustein für alle eintragen"));
    QAction *acPaste = pmnu->addAction(QString::fromUtf8("Daten aus Zwischenablage einfügen"));
    sg->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is relative to the viewport, so it is mapped from
    // there and not from the grid.
    connect(sg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmnu->popup(sg->viewport()->mapToGlobal(p)); });

    // Shared by the button and the menu entry. It asks first because pasting overwrites the cells
    // from the current one onwards.
    auto paste = [this] {
        if (ShowQuestionDialog(this, QString::fromUtf8("Textbausteine aus Zwischenablage einfügen"),
                               QString::fromUtf8("Eine Tabelle mit Textbausteinen, die Sie in einer Tabellenkalkulation "
                                                 "kopiert haben, wird aus der Zwischenablage übernommen.<br><br>"
                                                 "Reihenfolge und Anzahl der Spalten müssen übereinstimmen; die Spalten "
                                                 "dieser Tabelle lassen sich dazu mit der Maus verschieben."),
                               QString::fromUtf8("Inhalt aus Zwischenablage übernehmen"),
                               QStringLiteral("Abbrechen")) == 1)
            PasteText(QApplication::clipboard()->text());
    };
    connect(btPaste, &QPushButton::clicked, this, paste);
    connect(acPaste, &QAction::triggered, this, paste);
    connect(acBereich, &QAction::triggered, this, [this] {
        // Must run before ColBereich is read, since the question shows the value from that column.
        DetectColumns();
        const QString bereich = sg->grid()->cell(1, ColBereich);
        if (ShowQuestionDialog(this, QStringLiteral("Bereich [") + bereich + QString::fromUtf8("] für alle eintragen"),
                               QString::fromUtf8("Alle Bausteine werden dem Bereich zugeordnet, der beim 1. Baustein "
                                                 "eingetragen ist."),
                               QString::fromUtf8("Bereich für alle eintragen"), QStringLiteral("Abbrechen")) == 1)
            BereichFuerAlle();
    });
    connect(btOK, &QPushButton::clicked, this, [this] {
        // Both checks come before the question, so a user who may not write is not asked to
        // confirm anything.
        if (gProg->CheckReadOnly(true) || !gProg->CheckPWAdmin())
            return;
        if (ShowQuestionDialog(this, QString::fromUtf8("Textbausteine übernehmen"),
                               QString::fromUtf8("Die in dieser Tabelle eingetragenen Textbausteine werden in die "
                                                 "eigene Textbausteinsammlung übernommen.<br><br>Falls Bausteine mit "
                                                 "gleichem Kürzel darin bereits vorhanden sind, werden diese "
                                                 "aktualisiert. Neue Bausteine werden zusätzlich eingefügt."),
                               QString::fromUtf8("Übernehmen"), QStringLiteral("Abbrechen")) != 1)
            return;
        // Errors are caught here because an exception must not leave a Qt slot. The grid keeps its
        // contents, so the user can try again.
        try {
            Uebernehmen();
            gTextbausteine->NichtUebernommenMelden(this);
        } catch (const db::Error &e) {
            ShowMessageDialog(this, QStringLiteral("Fehler"),
                              QString::fromUtf8("Die Textbausteine wurden nicht übernommen.<br><br>") +
                                  MsgText(e.message()),
                              QStringLiteral("W"));
        }
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Textbaustein-Schnelleingabe"),
            QString::fromUtf8(
                "Tragen Sie die Textbausteine direkt in die Tabelle ein; die Eingabetaste springt in die nächste "
                "Zelle.<br><br>Über das Kontextmenü (rechte Maustaste) tragen Sie den Bereich des ersten Bausteins für "
                "alle ein oder fügen Daten aus der Zwischenablage ein.<br><br>Tabellen aus einer Tabellenkalkulation "
                "kopieren Sie dort und fügen sie hier ein; die Spalten lassen sich mit der Maus so verschieben, dass "
                "ihre Reihenfolge passt.<br><br>Die Spalten \"Kürzel\" und \"Text\" müssen ausgefüllt sein.<br><br>"
                "\"Übernehmen\" speichert die Bausteine in der Textbausteinsammlung."),
            QStringLiteral("I"));
    });
    // Repeats the last value typed in column 1: after "AV" there, entering a code in column 0 of
    // another row puts "AV" beside it, replacing what stood there. NewCode holds this column 1
    // value, and clearing such a cell switches the repetition off.
    connect(m, &ui::StringGridModel::cellEdited, this, [this](int row, int col) {
        if (col == 1) {
            NewCode = sg->grid()->cell(row, 1);
        } else if (col == 0 && !sg->grid()->cell(row, 0).isEmpty() && !NewCode.isEmpty()) {
            sg->grid()->setCell(row, 1, NewCode);
        }
    });
}

// Resets the column numbers to match the headings written next. Only row 0 is written, so module
// rows already in the grid stay.
void TfrmTBImportTabelle::Execute()
{
    ColCode = 0;
    ColBereich = 1;
    ColText = 2;
    ColWertung = 3;
    sg->grid()->setRowCells(0, {QString::fromUtf8("Kürzel"), gTextbausteine->Gruppenbezeichnung, QStringLiteral("Text"),
                                QStringLiteral("Wertung")});
    ui::Presenter::instance().execDialog(this);
}

// Compares the headings with the same captions that Execute writes, so both places must change
// together. A column whose heading is not found keeps its previous number; with equal headings the
// last one wins.
void TfrmTBImportTabelle::DetectColumns()
{
    const QString bereich = gTextbausteine->Gruppenbezeichnung;
    for (int c = 0; c < sg->grid()->gridCols(); ++c) {
        const QString h = sg->grid()->cell(0, c);
        if (h == QString::fromUtf8("Kürzel"))
            ColCode = c;
        else if (h == bereich)
            ColBereich = c;
        else if (h == QLatin1String("Text"))
            ColText = c;
        else if (h == QLatin1String("Wertung"))
            ColWertung = c;
    }
}

// Overwrites cells from the current row and column onwards, adds rows as needed, and then converts
// the placeholders. The result counts all pasted lines, including those without a code or text.
int TfrmTBImportTabelle::PasteText(const QString &text)
{
    const QList<QStringList> rows = ui::fromTabText(text);
    ui::StringGridModel *m = sg->grid();
    QHeaderView *header = sg->horizontalHeader();
    // Never starts in the heading row; without a current row, pasting begins at row 1.
    int row = qMax(1, sg->currentGridRow());
    const int startVisual = sg->currentGridCol() < 0 ? 0 : header->visualIndex(sg->currentGridCol());
    for (const QStringList &cells : rows) {
        // With 100 rows and a start at row 98, five lines fill rows 98 and 99 and then add three
        // new ones.
        if (row >= m->gridRows())
            m->insertGridRow(m->gridRows());
        for (int i = 0; i < cells.size(); ++i) {
            // Maps the place on screen to the real column. If the text column (2) was dragged to
            // second place, the second pasted cell goes to column 2. Past the last column the
            // result is -1 and the cell is dropped.
            const int logical = header->logicalIndex(startVisual + i);
            if (logical >= 0)
                m->setCell(row, logical, cells.at(i));
        }
        ++row;
    }
    DetectColumns();
    // Covers the whole grid, so text typed before the paste is converted as well.
    for (int r = 1; r < m->gridRows(); ++r)
        if (!m->cell(r, ColText).isEmpty())
            m->setCell(r, ColText, ConvertTBVariables(m->cell(r, ColText)));
    return int(rows.size());
}

// An empty value in row 1 is copied too and clears the others. Rows without text are skipped, so
// unused rows stay blank.
void TfrmTBImportTabelle::BereichFuerAlle()
{
    DetectColumns();
    ui::StringGridModel *m = sg->grid();
    const QString bereich = m->cell(1, ColBereich);
    for (int r = 1; r < m->gridRows(); ++r)
        if (!m->cell(r, ColText).isEmpty())
            m->setCell(r, ColBereich, bereich);
}

int TfrmTBImportTabelle::Uebernehmen()
{
    DetectColumns();
    ui::StringGridModel *m = sg->grid();
    TZLTextbausteine &tb = *gTextbausteine;
    int n = 0;
    // Emptied at the start so that the report shown afterwards covers this run only.
    tb.NichtUebernommen.clear();
    tb.ZuLang.clear();
    // One transaction spans all rows and is committed after the last, so an exception in between
    // leaves the method before the commit.
    db::Transaction tx(dmData->DB());
    for (int r = 1; r < m->gridRows(); ++r) {
        const QString code = m->cell(r, ColCode).trimmed();
        // Converted here as well, because text typed straight into a cell has not been through
        // PasteText.
        const QString text = ConvertTBVariables(m->cell(r, ColText));
        if (code.isEmpty() || text.isEmpty())
            continue;
        bool ok = false;
        const int wertung = m->cell(r, ColWertung).trimmed().toInt(&ok);
        // A grade that is not a whole number is stored as 0: "3" gives 3, while "" and "gut" give
        // 0.
        tb.AddTBString(code, text, m->cell(r, ColBereich).trimmed(), ok ? wertung : 0);
        // Counts the rows handed over, so a code that appears twice in the grid counts twice.
        ++n;
    }
    tx.commit();
    // Reached only after a successful commit, once for the whole run and not once per row.
    tb.SetSammlungen();
    tb.SetFachbereiche();
    return n;
}

bool TfrmTBImportTabelle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sg && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        ui::StringGridModel *m = sg->grid();
        const int row = sg->currentGridRow();
        // Adds a row but does not swallow the key, so the grid then handles Down itself and can
        // move into the new row.
        if (key->key() == Qt::Key_Down && row == m->gridRows() - 1) {
            m->insertGridRow(m->gridRows());
        } else if (key->key() == Qt::Key_Insert && row >= 1) {
            // Inserts at the current row, which moves down. Row 0 is excluded so that the headings
            // stay on top.
            m->insertGridRow(row);
            return true;
        } else if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier) && row >= 1 &&
                   m->gridRows() > 2) {
            // Runs only with more than two rows, so the headings and at least one row for entries
            // remain.
            m->removeGridRow(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
