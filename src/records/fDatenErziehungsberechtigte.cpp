/*
 * Edits the two guardians stored in the EB1 and EB2 columns of one Schueler row. The constructor
 * builds the controls and enters the ones to be stored, with their column names, in FFields;
 * loading and saving both walk that list. LoadData reads the row into FRecord and fills the
 * controls, and SaveData compares the controls with FRecord to find what was changed. FLoading
 * tells the change handlers to ignore text set by the program. Leaving the window goes through
 * done, which saves or asks first and keeps the window open when that fails, so execute must have
 * set the pupil and the read-only state beforehand.
 */
#include "records/fDatenErziehungsberechtigte.h"

#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/ui/Presenter.h"
#include "records/ZLAenderung.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

// Trims and upper-cases the code before the lookup, so " gv " gives "Großvater". An empty code
// gives an empty text, so a guardian without a kind is not labelled "Sonstige".
QString TfrmDatenErziehungsberechtigte::ArtText(const QString &code)
{
    static const QList<QPair<QString, QString>> kinds = {{QStringLiteral("V"), QStringLiteral("Vater")},
                                                         {QStringLiteral("M"), QStringLiteral("Mutter")},
                                                         {QStringLiteral("GV"), QStringLiteral("Großvater")},
                                                         {QStringLiteral("GM"), QStringLiteral("Großmutter")},
                                                         {QStringLiteral("BR"), QStringLiteral("Bruder")},
                                                         {QStringLiteral("SW"), QStringLiteral("Schwester")},
                                                         {QStringLiteral("ON"), QStringLiteral("Onkel")},
                                                         {QStringLiteral("TA"), QStringLiteral("Tante")},
                                                         {QStringLiteral("VM"), QStringLiteral("Vormund")},
                                                         {QStringLiteral("JA"), QStringLiteral("Jugendamt")}};
    const QString c = code.trimmed().toUpper();
    if (c.isEmpty())
        return QString();
    for (const auto &[k, text] : kinds)
        if (k == c)
            return text;
    // "SO" from the combo box has no entry in the table and gets its text here, as does an unknown
    // code.
    return QStringLiteral("Sonstige");
}

// Makes one stored line edit for guardian n. The object name and the column are built separately
// because they can differ: edit(1, "Mail", "EMail") is named eEB1Mail but stores EB1EMail. The
// object name matters, since other methods find some of these controls by it.
QLineEdit *TfrmDatenErziehungsberechtigte::edit(int n, const char *field, const char *column, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    const QString col = QStringLiteral("EB%1").arg(n) + QLatin1String(column);
    e->setObjectName(QStringLiteral("eEB%1").arg(n) + QLatin1String(field));
    // The length limit comes from the table definition; without a definition, a matching column or
    // a positive size the line edit keeps its default limit.
    if (const db::TableDef *def = TableDefinition(QStringLiteral("Schueler")))
        if (const db::ColumnDef *c = def->column(col); c && c->size > 0)
            e->setMaxLength(c->size);
    // Being in this list is what makes LoadData fill the control and SaveData store it.
    FFields.append({e, col});
    // textChanged also fires when the program sets the text. LoadData raises FLoading against
    // that, while DatenKindUebernehmen leaves it down so that its values count as typed.
    connect(e, &QLineEdit::textChanged, this, [this, e] {
        if (FLoading)
            return;
        setMDataChanged(true);
        // The yellow mark stays until LoadData clears the style sheet.
        e->setStyleSheet(QStringLiteral("background: #ffffa0"));
    });
    return e;
}

TfrmDatenErziehungsberechtigte::TfrmDatenErziehungsberechtigte(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmDatenErziehungsberechtigte"));
    auto *v = new QVBoxLayout(this);
    pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    // Needed for the panel to paint its own palette colour, by which setMDataChanged shows unsaved
    // changes.
    pnTop->setAutoFillBackground(true);
    auto *tl = new QVBoxLayout(pnTop);
    lbHeader = new QLabel(pnTop);
    lbHeader->setObjectName(QStringLiteral("lbHeader"));
    // Plain text keeps a pupil's name from being read as markup.
    lbHeader->setTextFormat(Qt::PlainText);
    QFont f = lbHeader->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lbHeader->setFont(f);
    tl->addWidget(lbHeader);
    v->addWidget(pnTop);
    pnDaten = new QWidget(this);
    pnDaten->setObjectName(QStringLiteral("pnDaten"));
    auto *g = new QGridLayout(pnDaten);
    const QStringList labels = {
        QStringLiteral("Anrede"),    QStringLiteral("Name"),     QStringLiteral("Vorname"),
        QStringLiteral("Straße"),    QStringLiteral("PLZ, Ort"), QStringLiteral("Telefon 1"),
        QStringLiteral("Telefon 2"), QStringLiteral("Fax"),      QStringLiteral("E-Mail"),
        QStringLiteral("Art"),       QStringLiteral("Bemerkung")};
    // Grid row 0 holds the guardian numbers, so label r goes to row r + 1; the row numbers used
    // below must match this order.
    for (int r = 0; r < labels.size(); ++r)
        g->addWidget(new QLabel(labels.at(r), pnDaten), r + 1, 0);
    for (int i = 0; i < 2; ++i) {
        // Guardian 1 gets grid column 1 and guardian 2 column 3; columns 2 and 4 are left for the
        // text of the kind code.
        const int n = i + 1, col = 1 + 2 * i;
        g->addWidget(new QLabel(QString::number(n), pnDaten), 0, col);
        cbAnrede[i] = new QComboBox(pnDaten);
        cbAnrede[i]->setObjectName(QStringLiteral("cbEB%1Anrede").arg(n));
        // Editable, so that a stored value outside the two suggestions can still be shown and
        // kept.
        cbAnrede[i]->setEditable(true);
        cbAnrede[i]->addItems({QStringLiteral("Frau"), QStringLiteral("Herr")});
        cbAnrede[i]->lineEdit()->setMaxLength(8);
        FFields.append({cbAnrede[i], QStringLiteral("EB%1Anrede").arg(n)});
        g->addWidget(cbAnrede[i], 1, col);
        g->addWidget(edit(n, "Name", "Name", pnDaten), 2, col);
        g->addWidget(edit(n, "Vorname", "Vorname", pnDaten), 3, col);
        g->addWidget(edit(n, "Strasse", "Strasse", pnDaten), 4, col);
        g->addWidget(edit(n, "Ort", "Ort", pnDaten), 5, col);
        g->addWidget(edit(n, "Telefon", "Telefon", pnDaten), 6, col);
        // The second telephone number and the remark are for display: disabled, left out of
        // FFields and so not written by SaveData. LoadData fills them by object name.
        auto *tel2 = new QLineEdit(pnDaten);
        tel2->setObjectName(QStringLiteral("eEB%1Telefon2").arg(n));
        tel2->setEnabled(false);
        g->addWidget(tel2, 7, col);
        g->addWidget(edit(n, "Fax", "Fax", pnDaten), 8, col);
        g->addWidget(edit(n, "Mail", "EMail", pnDaten), 9, col);
        cbKategorie[i] = new QComboBox(pnDaten);
        cbKategorie[i]->setObjectName(QStringLiteral("cbEB%1Kategorie").arg(n));
        cbKategorie[i]->setEditable(true);
        cbKategorie[i]->addItems({QStringLiteral("V"), QStringLiteral("M"), QStringLiteral("GV"),
                                  QStringLiteral("GM"), QStringLiteral("BR"), QStringLiteral("SW"),
                                  QStringLiteral("ON"), QStringLiteral("TA"), QStringLiteral("VM"),
                                  QStringLiteral("JA"), QStringLiteral("SO")});
        cbKategorie[i]->lineEdit()->setMaxLength(2);
        FFields.append({cbKategorie[i], QStringLiteral("EB%1Kategorie").arg(n)});
        lbArt[i] = new QLabel(pnDaten);
        lbArt[i]->setObjectName(QStringLiteral("lbEB%1Art").arg(n));
        g->addWidget(cbKategorie[i], 10, col);
        g->addWidget(lbArt[i], 10, col + 1);
        auto *bem = new QPlainTextEdit(pnDaten);
        bem->setObjectName(QStringLiteral("eEB%1Bemerkung").arg(n));
        bem->setEnabled(false);
        bem->setMaximumHeight(60);
        g->addWidget(bem, 11, col);
        for (QComboBox *cb : {cbAnrede[i], cbKategorie[i]})
            connect(cb, &QComboBox::currentTextChanged, this, [this, cb] {
                if (FLoading)
                    return;
                setMDataChanged(true);
                cb->setStyleSheet(QStringLiteral("background: #ffffa0"));
                // Brings the text beside the kind code up to date while the code is being typed.
                RefreshView();
            });
    }
    v->addWidget(pnDaten, 1);
    auto *h = new QHBoxLayout;
    btKind = new QPushButton(QStringLiteral(" Daten Kind übernehmen"), this);
    btKind->setObjectName(QStringLiteral("btDatenKind"));
    btKind->setToolTip(QStringLiteral("Name und Adresse von Daten des Kindes übernehmen"));
    // Keeps the Enter key in a field from triggering this button and overwriting the guardians'
    // data.
    btKind->setAutoDefault(false);
    auto *btClose = new QPushButton(QStringLiteral("Schließen"), this);
    btClose->setObjectName(QStringLiteral("btSchliessen"));
    h->addWidget(btKind);
    h->addStretch();
    h->addWidget(btClose);
    v->addLayout(h);
    resize(640, 480);
    connect(btKind, &QPushButton::clicked, this, &TfrmDatenErziehungsberechtigte::DatenKindUebernehmen);
    // Accepting leads to done, which saves without a question.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    setMDataChanged(false);
}

// Sets the flag and the header colour together, orange for unsaved changes and grey otherwise.
// Change the flag through here, or the colour no longer matches it.
void TfrmDatenErziehungsberechtigte::setMDataChanged(bool changed)
{
    FDataChanged = changed;
    QPalette pal = pnTop->palette();
    pal.setColor(QPalette::Window, changed ? QColor(255, 128, 0) : QColor(200, 200, 200));
    pnTop->setPalette(pal);
}

bool TfrmDatenErziehungsberechtigte::execute(int sid, bool locked)
{
    setWindowTitle(ZLProgName());
    FSID = sid;
    // Worked out anew for each call, so the lock of a pupil shown earlier does not carry over. It
    // must precede LoadData, which can add the pupil's own lock but does not lift one.
    FReadOnly = locked || (gProg && gProg->ReadOnly) || DatabaseSettings.SchuelerRO;
    LoadData();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmDatenErziehungsberechtigte::LoadData()
{
    FLoading = true;
    // Emptied first: when the row is missing or the query fails, the lookups below yield empty
    // texts instead of the previous pupil's data.
    FRecord = QSqlRecord();
    try {
        db::Rows q =
            FDB.query(QStringLiteral("SELECT * FROM Schueler WHERE ID=:ID"), {{QStringLiteral("ID"), FSID}});
        if (q.next())
            FRecord = q.record();
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Lesen der Daten"), MsgText(e.message()),
                          QStringLiteral("W"));
    }
    if (FRecord.value(QStringLiteral("MLock")).toBool())
        FReadOnly = true;
    for (const auto &[w, col] : std::as_const(FFields)) {
        const QString v = FRecord.value(col).toString();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(v);
        else if (auto *cb = qobject_cast<QComboBox *>(w))
            cb->setEditText(v);
        w->setStyleSheet(QString());
    }
    for (int n = 1; n <= 2; ++n) {
        findChild<QLineEdit *>(QStringLiteral("eEB%1Telefon2").arg(n))
            ->setText(FRecord.value(QStringLiteral("EB%1Telefon2").arg(n)).toString());
        // The remark is read as bytes and decoded as UTF-8, unlike the other columns.
        findChild<QPlainTextEdit *>(QStringLiteral("eEB%1Bemerkung").arg(n))
            ->setPlainText(
                QString::fromUtf8(FRecord.value(QStringLiteral("EB%1Bemerkung").arg(n)).toByteArray()));
    }
    RefreshView();
    FLoading = false;
    setMDataChanged(false);
}

// Derives the header, kind texts, locking and window title from the current state. The header
// shows the pupil's name as loaded in FRecord, not something typed here.
void TfrmDatenErziehungsberechtigte::RefreshView()
{
    lbHeader->setText(QStringLiteral("Erziehungsberechtigte:  ") +
                      FRecord.value(QStringLiteral("Vorname")).toString() + QLatin1Char(' ') +
                      FRecord.value(QStringLiteral("Name")).toString());
    for (int i = 0; i < 2; ++i)
        lbArt[i]->setText(ArtText(cbKategorie[i]->currentText()));
    // Disabling the panel locks the controls in it at once; the close button lies outside and
    // stays usable.
    pnDaten->setEnabled(!FReadOnly);
    btKind->setVisible(!FReadOnly);
    setWindowTitle(ZLProgName() + (FReadOnly ? QStringLiteral(" (Eingabe gesperrt)") : QString()));
}

bool TfrmDatenErziehungsberechtigte::SaveData()
{
    // Nothing to write counts as success, because done takes false as a reason to keep the window
    // open.
    if (FReadOnly || !FDataChanged)
        return true;
    // Only the columns that differ from the loaded values, so that another
    // user's change of the others stays.
    QStringList sets;
    db::Params p;
    for (const auto &[w, col] : std::as_const(FFields)) {
        QString v;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            v = e->text();
        else if (auto *cb = qobject_cast<QComboBox *>(w))
            v = cb->currentText();
        // A null column reads as an empty text, so an untouched empty field is not taken for a
        // change.
        if (v == FRecord.value(col).toString())
            continue;
        sets << col + QStringLiteral("=:") + col;
        p.insert(col, v);
    }
    if (!sets.isEmpty()) {
        SchuelerMailTrimmen(p);
        if (!ZLMayChange())
            return false;
        // The loaded values of exactly the columns in p. If just the fax number of guardian 1 was
        // edited, both maps hold EB1Fax alone.
        db::Params gelesen;
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            gelesen.insert(it.key(), FRecord.value(it.key()));
        try {
            const TSatzErgebnis e = SatzSchreiben(FDB, QStringLiteral("Schueler"), FSID, gelesen, p);
            if (!e.geschrieben()) {
                // The record as stored now, with the typed changes shown again.
                SatzKonfliktMelden(this, e);
                // Makes the row as now stored the basis for the next comparison. It also
                // overwrites the controls and clears the change flag, so the typed values are put
                // back from p and the flag is set again below.
                LoadData();
                FLoading = true;
                for (const auto &[w, col] : std::as_const(FFields)) {
                    // Columns not edited here keep the value just read, including another user's
                    // change.
                    if (!p.contains(col))
                        continue;
                    if (auto *le = qobject_cast<QLineEdit *>(w))
                        le->setText(p.value(col).toString());
                    else if (auto *cb = qobject_cast<QComboBox *>(w))
                        cb->setEditText(p.value(col).toString());
                }
                FLoading = false;
                setMDataChanged(true);
                return false;
            }
        } catch (const db::Error &e) {
            ShowMessageDialog(this, QStringLiteral("Fehler bei Speichern der Daten"), MsgText(e.message()),
                              QStringLiteral("W"), QStringLiteral("signal"));
            return false;
        }
    }
    // Rereads the row as the new basis and clears the yellow marks. This also runs when an edit
    // was typed back to its loaded value and nothing had to be written.
    LoadData();
    return true;
}

bool TfrmDatenErziehungsberechtigte::AskSave()
{
    if (!FDataChanged || FReadOnly)
        return true;
    // The first callback saves; the second drops the change flag and leaves the row unwritten.
    return ZLAenderungenSichern(this, QStringLiteral("Daten speichern"),
                                QStringLiteral("Möchten Sie die geänderten Daten speichern?"), 2,
                                [this] { return SaveData(); }, [this] { setMDataChanged(false); });
}

// Closing by button, Esc or the window frame ends here. Accepted saves straight away, another
// result asks first.
void TfrmDatenErziehungsberechtigte::done(int r)
{
    // A refused save keeps the window open on the typing, whichever way it is left.
    if (!(r == QDialog::Accepted ? SaveData() : AskSave()))
        return;
    QDialog::done(r);
}

// Copies surname, address and telephone of the child to both guardians, overwriting what is there;
// first names, fax, e-mail and kind stay. Nothing is stored yet: the change handlers mark the
// altered fields and SaveData writes them later.
void TfrmDatenErziehungsberechtigte::DatenKindUebernehmen()
{
    if (FReadOnly)
        return;
    // Trimmed because either part may be empty: "12345" without a town gives "12345" and not a
    // trailing space.
    const QString plzOrt = (FRecord.value(QStringLiteral("PLZ")).toString() + QLatin1Char(' ') +
                            FRecord.value(QStringLiteral("Ort")).toString())
                               .trimmed();
    cbAnrede[0]->setEditText(QStringLiteral("Herr"));
    cbAnrede[1]->setEditText(QStringLiteral("Frau"));
    for (int n = 1; n <= 2; ++n) {
        findChild<QLineEdit *>(QStringLiteral("eEB%1Name").arg(n))
            ->setText(FRecord.value(QStringLiteral("Name")).toString());
        findChild<QLineEdit *>(QStringLiteral("eEB%1Strasse").arg(n))
            ->setText(FRecord.value(QStringLiteral("Strasse")).toString());
        findChild<QLineEdit *>(QStringLiteral("eEB%1Ort").arg(n))->setText(plzOrt);
        findChild<QLineEdit *>(QStringLiteral("eEB%1Telefon").arg(n))
            ->setText(FRecord.value(QStringLiteral("Telefon")).toString());
    }
}
