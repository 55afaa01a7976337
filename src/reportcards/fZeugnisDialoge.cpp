/*
 * Builds and runs five windows around report cards: a save prompt, a pick list, a choice of
 * entries to clear, a take-over from another card and a view of collected grades. The constructors
 * create the widgets; Execute or execute then prepares them, runs the dialog through ui::Presenter
 * and turns the outcome into a number or a bool. The pick list differs in that its constructor
 * already loads the rows. The windows report a choice and change nothing in the database, so
 * acting on the result is the caller's job. Two of them keep the connection as a reference, so it
 * must outlive them.
 */
#include "reportcards/fZeugnisDialoge.h"

#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "records/ZLSchule.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmZeugnisSpeichern::TfrmZeugnisSpeichern(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmZeugnisSpeichern"));
    setWindowTitle(QStringLiteral(" ") + ZLProgName());
    auto *layout = new QVBoxLayout(this);
    lbTitel = ZLTitleLabel(QString(), QStringLiteral("lbTitel"), 1.3, this);
    layout->addWidget(lbTitel);
    lbText = new QLabel(this);
    lbText->setObjectName(QStringLiteral("lbText"));
    // Plain text makes characters such as < or & in aText appear literally instead of being read
    // as markup.
    lbText->setTextFormat(Qt::PlainText);
    layout->addWidget(lbText);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    bt1 = ZLButton(QStringLiteral("Zeugnis speichern"), QStringLiteral("bt1"), this);
    bt1->setDefault(true);
    bt0 = ZLButton(QStringLiteral("Nicht speichern"), QStringLiteral("bt0"), this);
    buttons->addWidget(bt1);
    buttons->addWidget(bt0);
    layout->addLayout(buttons);
    connect(bt1, &QPushButton::clicked, this, [this] {
        // The answer is stored before the dialog is closed, so that Execute finds it when
        // execDialog returns.
        FResult = 1;
        accept();
    });
    connect(bt0, &QPushButton::clicked, this, [this] {
        FResult = -1;
        reject();
    });
}

// Can be called repeatedly on the same object. The result is 1 for saving and -1 for everything
// else, so a caller can't tell bt0 from closing the window.
int TfrmZeugnisSpeichern::Execute(const QString &aTitel, const QString &aText)
{
    lbTitel->setText(aTitel);
    lbText->setText(aText);
    // An answer from an earlier run must not survive: Escape and the window's close button reject
    // the dialog without touching FResult.
    FResult = -1;
    const int code = ui::Presenter::instance().execDialog(this);
    // A scripted answer may accept without pressing a button.
    if (code == QDialog::Accepted && FResult != 1)
        FResult = 1;
    return code == QDialog::Accepted ? FResult : -1;
}

// Loads the list once, here. Cards changed or added later don't show up in an existing object.
TfrmZeugnisAuswahl::TfrmZeugnisAuswahl(db::Connection &c, const QList<int> &ids, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmZeugnisAuswahl"));
    setWindowTitle(QStringLiteral("Zeugnisauswahl"));
    auto *layout = new QVBoxLayout(this);
    dbgZeugnisse = new QListWidget(this);
    dbgZeugnisse->setObjectName(QStringLiteral("dbgZeugnisse"));
    layout->addWidget(dbgZeugnisse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *btOK = ZLButton(QStringLiteral("Ausw\u00E4hlen"), QStringLiteral("btOK"), this);
    btOK->setDefault(true);
    buttons->addWidget(btOK);
    layout->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(dbgZeugnisse, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    // One query for the whole selection, shown in the selection's order.
    QHash<int, QString> texte;
    // The query has no WHERE clause: it collects the captions of the whole table in the map, and
    // the loop over ids below picks out the wanted ones.
    db::Rows q = c.query(QStringLiteral("SELECT ID, Name, Vorname, Klasse FROM Zeugnisse"));
    while (q.next()) {
        const QString name = q.value(1).toString(), vorname = q.value(2).toString();
        QString t = name;
        // The comma needs both parts. "Muster", "Anna" and "4a" give "Muster, Anna  4a"; with an
        // empty Vorname the caption is "Muster  4a".
        if (!name.isEmpty() && !vorname.isEmpty())
            t += QStringLiteral(", ");
        t += vorname + QStringLiteral("  ") + q.value(3).toString();
        texte.insert(q.value(0).toInt(), t);
    }
    // Exactly one row is added per id, in the order of ids, so a row number is also a position in
    // ids. An id the query didn't return still gets a row, such as "ZID 17"; leaving it out would
    // shift the rows behind it and make Index() point to the wrong card.
    for (int id : ids)
        dbgZeugnisse->addItem(texte.value(id, QStringLiteral("ZID %1").arg(id)));
}

bool TfrmZeugnisAuswahl::execute(int index)
{
    // An index outside the list is pulled to its nearest end: with three rows, 7 selects row 2 and
    // -2 selects row 0.
    dbgZeugnisse->setCurrentRow(qBound(0, index, dbgZeugnisse->count() - 1));
    // Accepting without a current row counts as no choice, so after true Index() is a valid
    // position in the ids given to the constructor.
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted && dbgZeugnisse->currentRow() >= 0;
}

// Can still be read after the dialog has closed, because the list lives as long as the dialog
// object. It is -1 when no row is current.
int TfrmZeugnisAuswahl::Index() const
{
    return dbgZeugnisse->currentRow();
}

namespace {
// Shared head of the three dialogs below. Constructing the layout with d installs it there, so d
// owns it and must not have a layout yet. The caller appends its own widgets to the returned
// layout, below the title and the text.
QVBoxLayout *kopf(QDialog *d, const QString &titel, const QString &text)
{
    d->setWindowTitle(QStringLiteral(" ") + ZLProgName());
    auto *layout = new QVBoxLayout(d);
    layout->addWidget(ZLTitleLabel(titel, QStringLiteral("lbTitel"), 1.3, d));
    auto *t = ZLTextLabel(text, QStringLiteral("lbText"), d);
    layout->addWidget(t);
    return layout;
}
} // namespace

TfrmZeugnisDatenLoeschen::TfrmZeugnisDatenLoeschen(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Zeugnisdaten"));
    QVBoxLayout *layout = kopf(this, QStringLiteral("L\u00F6schen"),
                               QStringLiteral("Ausgew\u00E4hlte Eintr\u00E4ge im aktuellen Zeugnisformular l\u00F6schen"));
    cbFeld = new QComboBox(this);
    cbFeld->setObjectName(QStringLiteral("cbFeld"));
    layout->addWidget(cbFeld);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = ZLButton(QStringLiteral("L\u00F6schen"), QStringLiteral("btOK"), this);
    auto *abbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btCancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(abbrechen);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(abbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

// The returned number is the position in cbFeld, so the order of the entries is a contract with
// the caller: rewording one is harmless, inserting or moving one changes what gets emptied.
int TfrmZeugnisDatenLoeschen::Execute(const QString &aFeld)
{
    cbFeld->clear();
    // Without a field name position 0 shows "<Auswahl>", and accepting it still returns 0. The
    // caller has to handle 0 when there was no field.
    cbFeld->addItems({aFeld.isEmpty() ? QStringLiteral("<Auswahl>") : aFeld, QStringLiteral("Alle Datenfelder"),
                      QStringLiteral("Alle Noten"), QStringLiteral("Alle Textfelder"), QStringLiteral("Alle Ankreuztabellen")});
    cbFeld->setCurrentIndex(0);
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return -1;
    return cbFeld->currentIndex();
}

TfrmZeugnisVorzeugnisUebernehmen::TfrmZeugnisVorzeugnisUebernehmen(db::Connection &c, QWidget *owner)
    : QDialog(owner), FDB(c)
{
    setObjectName(QStringLiteral("Eintrag Vorhalbjahre"));
    QVBoxLayout *layout = kopf(this, QStringLiteral("Daten aus Vorzeugnis \u00FCbernehmen"),
                               QStringLiteral("Eintr\u00E4ge aus fr\u00FCherem Zeugnis in das aktuelle Zeugnis \u00FCbernehmen."));
    layout->addWidget(new QLabel(QStringLiteral("Vorzeugnis"), this));
    cbHalbjahr = new QComboBox(this);
    cbHalbjahr->setObjectName(QStringLiteral("cbHalbjahr"));
    layout->addWidget(cbHalbjahr);
    cbFach = new QComboBox(this);
    cbFach->setObjectName(QStringLiteral("cbFach"));
    layout->addWidget(cbFach);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btUebernehmen = ZLButton(QStringLiteral("\u00DCbernehmen"), QStringLiteral("btUebernehmen"), this);
    auto *abbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btCancel"), this);
    buttons->addWidget(btUebernehmen);
    buttons->addWidget(abbrechen);
    layout->addLayout(buttons);
    connect(btUebernehmen, &QPushButton::clicked, this, &QDialog::accept);
    connect(abbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns the position in cbFach, with the same contract on the order of entries as above, and
// leaves the chosen card in Schuljahr and Halbjahr. Those two are meaningful only when the result
// is not -1.
int TfrmZeugnisVorzeugnisUebernehmen::Execute(int aSID, const QString &aFachKZ)
{
    const QString sj = gSchule ? gSchule->Schuljahr : QString();
    const int hj = gSchule ? gSchule->Halbjahr : 0;
    cbHalbjahr->clear();
    // Descending order puts the latest card first, which makes it the preselected one.
    db::Rows q = FDB.query(QStringLiteral("Select Schuljahr, Halbjahr FROM Zeugnisse WHERE SchuelerID=:SID "
                                           "ORDER BY Schuljahr DESC, Halbjahr DESC"),
                            {{QStringLiteral("SID"), aSID}});
    while (q.next()) {
        const QString s = q.value(0).toString();
        const int h = q.value(1).toInt();
        // Just the school's current half-year is left out. With 2024/2025 and 1 as current, a
        // stored card for 2024/2025 and 2 stays in the list.
        if (s == sj && h == hj)
            continue;
        // The half-year travels as item data, while the school year is later cut out of the
        // caption. It must therefore stay at the front and contain no space.
        cbHalbjahr->addItem(s + QStringLiteral("      ") + QString::number(h) + QStringLiteral(". Halbjahr"), h);
    }
    // Taken before the placeholder is added, because from then on count() is at least 1.
    const bool vorhanden = cbHalbjahr->count() > 0;
    if (!vorhanden)
        cbHalbjahr->addItem(QStringLiteral("<Keine Vorzeugnisse vorhanden>"));
    cbHalbjahr->setCurrentIndex(0);
    cbFach->clear();
    cbFach->addItems({aFachKZ.isEmpty() ? QStringLiteral("<Auswahl>") : aFachKZ, QStringLiteral("Alle Noten- und Textfelder"),
                      QStringLiteral("Alle Notenfelder"), QStringLiteral("Alle Textfelder"),
                      QStringLiteral("Alle Ankreuztabellen")});
    cbFach->setCurrentIndex(0);
    // With nothing to take over, the field choice and the accept button disappear, which leaves
    // the placeholder and "Abbrechen".
    cbFach->setVisible(vorhanden);
    btUebernehmen->setVisible(vorhanden);
    // Reset before the dialog runs, so that a cancelled call can't leave the card of an earlier
    // one behind.
    Schuljahr.clear();
    Halbjahr = -1;
    // The dialog is run first and vorhanden tested afterwards, so the user gets to see the
    // placeholder. Accepting it by another way than the hidden button still gives -1.
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted || !vorhanden)
        return -1;
    // "2023/2024      2. Halbjahr" gives "2023/2024" here, and the item data gives 2.
    Schuljahr = cbHalbjahr->currentText().section(QLatin1Char(' '), 0, 0);
    Halbjahr = cbHalbjahr->currentData().toInt();
    return cbFach->currentIndex();
}

TfrmNotenInEinzelzeugnis::TfrmNotenInEinzelzeugnis(db::Connection &c, QWidget *owner) : QDialog(owner), FDB(c)
{
    setObjectName(QStringLiteral("frmNotenInEinzelzeugnis"));
    QVBoxLayout *layout = kopf(this, QStringLiteral("Eintr\u00E4ge Notensammlung"),
                               QStringLiteral("Vorhandene Eintr\u00E4ge in der Notensammlung"));
    sgNoten = new QTableWidget(1, 5, this);
    sgNoten->setObjectName(QStringLiteral("sgNoten"));
    sgNoten->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Fach"), QStringLiteral("Kurs"),
                                        QStringLiteral("Eintrag"), QStringLiteral("Anmerkung")});
    // The ID is hidden from the user but stays in the grid, where it can be read through sgNoten.
    sgNoten->setColumnHidden(0, true);
    sgNoten->verticalHeader()->hide();
    sgNoten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgNoten->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgNoten->setWordWrap(true);
    sgNoten->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(sgNoten, 1);
    auto *buttons = new QHBoxLayout;
    btHelp = ZLButton(QStringLiteral("Hilfe"), QStringLiteral("btHelp"), this);
    buttons->addWidget(btHelp);
    buttons->addStretch();
    btOK = ZLButton(QStringLiteral("In Zeugnis \u00FCbernehmen"), QStringLiteral("btOK"), this);
    btCancel = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btCancel"), this);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(this, QStringLiteral("Notensammlung"),
                          QStringLiteral("<B>Noteneingabe Fachlehrer</B><BR><BR>Fachlehrer k\u00F6nnen Einzelnoten oder "
                                         "Textbeurteilungen bereits vor dem Anlegen der Zeugnisse ganz einfach im "
                                         "Programmteil \"Notensammlung\" eingeben.<BR><BR>Klassenlehrer oder Schulb\u00FCro "
                                         "k\u00F6nnen diese gesammelten Eintr\u00E4ge dann beim Zeugnisschreiben in das "
                                         "Zeugnisformular \u00FCbernehmen."),
                          QStringLiteral("I"));
    });
    resize(620, 420);
}

// Rebuilds the grid from scratch. FAnzahl is both the next row to fill and the number of entries
// read, so it must grow only after a row is complete.
bool TfrmNotenInEinzelzeugnis::Fuellen(int aSID, int aSJ, int aHJ)
{
    // aSJ 2024 and aHJ 1 give " Notensammlung 2024/2025  1. Halbjahr".
    setWindowTitle(QStringLiteral(" Notensammlung %1/%2  %3. Halbjahr").arg(aSJ).arg(aSJ + 1).arg(aHJ));
    // Shrinking to one row drops the rows of an earlier call, and fresh items blank the row that
    // is left. A pupil without entries therefore sees one empty row, and the row count can't serve
    // as the number of entries.
    sgNoten->setRowCount(1);
    for (int c = 0; c < sgNoten->columnCount(); ++c)
        sgNoten->setItem(0, c, new QTableWidgetItem);
    FAnzahl = 0;
    try {
        db::Rows q = FDB.query(QStringLiteral("SELECT ID, FachKZ, Kurs, Note, Text, FachName, Anmerkung\n"
                                               "FROM Notensammlung\nWHERE SchuelerID=:SID\nAND SJ=:SJ\nAND HJ=:HJ\n"
                                               "ORDER BY FachKZ"),
                                {{QStringLiteral("SID"), aSID}, {QStringLiteral("SJ"), aSJ}, {QStringLiteral("HJ"), aHJ}});
        while (q.next()) {
            const QVariant t = q.value(4);
            // Texts are stored as UTF-8 bytes.
            const QString text = t.typeId() == QMetaType::QByteArray ? QString::fromUtf8(t.toByteArray()) : t.toString();
            // Note and Text are joined without a separator, the subject name follows after three
            // spaces: "2", no text and "Mathematik" give "2   Mathematik".
            QString eintrag = q.value(3).toString() + text;
            const QString fach = q.value(5).toString();
            if (!fach.isEmpty())
                eintrag += QStringLiteral("   ") + fach;
            // Row 0 exists from the reset, so the first entry reuses it and later ones are
            // inserted at the end.
            if (FAnzahl > 0)
                sgNoten->insertRow(FAnzahl);
            // The order must match the header labels set in the constructor, with the ID in hidden
            // column 0.
            const QString zellen[] = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), eintrag,
                                      q.value(6).toString()};
            for (int c = 0; c < 5; ++c)
                sgNoten->setItem(FAnzahl, c, new QTableWidgetItem(zellen[c]));
            ++FAnzahl;
        }
    } catch (const std::exception &e) {
        if (!VerbindungVerlorenMelden(this, e, QStringLiteral("Die Noten der Notensammlung werden nicht angezeigt.")))
            ShowMessageDialog(this, QStringLiteral("Datenfehler 301"),
                              QStringLiteral("Noten konnten nicht aus der Notensammlung gelesen werden.<BR><BR>Bitte "
                                             "f\u00FChren Sie die Reparaturfunktion aus (Datei>Datensicherung>Reparieren)."),
                              QStringLiteral("I"));
        // The window stays usable for closing, but nothing can be taken over after a failed read.
        btOK->setEnabled(false);
        return false;
    }
    // Columns come first: with word wrap the row heights depend on the column widths.
    sgNoten->resizeColumnsToContents();
    sgNoten->resizeRowsToContents();
    btOK->setEnabled(FAnzahl > 0);
    return true;
}

bool TfrmNotenInEinzelzeugnis::execute(int aSID, int aSJ, int aHJ)
{
    // The return value isn't needed, since the window opens in either case and Fuellen has already
    // set btOK. The test of FAnzahl below also turns down an acceptance of an empty list that
    // didn't come through the button.
    Fuellen(aSID, aSJ, aHJ);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted && FAnzahl > 0;
}
