/*
 * Builds a two-level tree from one query on the table Formulare: bold category nodes with their
 * templates below them, narrowed by two combo boxes. Vorbereiten fills the filters, reads the tree
 * and sets the selection, in that order; execute then shows the dialog and stores the last
 * position in gFormularsammlung. The current tree item is the state the commands share: they take
 * the ID and category from its data roles, act through gFormularsammlung and, after a change, read
 * the tree again. FBauen is set while code fills the widgets, so that the signal handlers do not
 * take those changes for the user's.
 */
#include "reportcards/fZLFormularAuswahlDB.h"

#include "core/DataRecords.h"
#include "core/Gefragte.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/report/Template.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Document.h"
#include "platform/wp/Formats.h"
#include "reportcards/ZLFormular.h"
#include "reportcards/fDLGFormulareigenschaften.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The sole filter entry when there is no collection; otherwise it is handed to
// ListDatenfeldToStrings together with the list to fill.
const QString Alle = QStringLiteral("<Alle>");
// Display text only. The node keeps an empty string in KategorieRole, so comparisons and database
// calls must use the role and not the visible text.
const QString OhneKategorie = QStringLiteral("<ohne Kategorie>");
// Both roles are kept in column SpName, so they have to be read from that column whichever cell
// was clicked.
constexpr int IDRole = Qt::UserRole + 1;        // template row; 0 on category nodes
constexpr int KategorieRole = Qt::UserRole + 2; // the category as stored

// The order must match the header labels set in the constructor. SpAnzahl stands last because its
// value, 6, serves as the column count; a new column goes in before it.
enum Spalte { SpName, SpTyp, SpGruppeA, SpGruppeB, SpDatum, SpBemerkung, SpAnzahl };

// The comparison is exact, so the type has to arrive in capitals; BuildTree converts it
// beforehand. Any other type gets the plain text icon.
QIcon typSymbol(const QString &typ)
{
    if (typ == u"KVZ")
        return ui::themeIcon(QStringLiteral("x-office-document"));
    if (typ == u"WDV")
        return ui::themeIcon(QStringLiteral("x-office-document-template"));
    if (typ == u"FR3")
        return ui::themeIcon(QStringLiteral("x-office-spreadsheet"));
    return ui::themeIcon(QStringLiteral("text-x-generic"));
}

// An empty result means "no restriction" to the callers: BuildTree then leaves the condition out
// of its query.
QString wert(const QComboBox *cb)
{
    return FilterWert(cb->currentText());
}

// An empty template of the type: a blank page, or a blank band report.
QByteArray leeresFormular(const QString &typ)
{
    // The two kinds of template are stored in different forms, so the type decides who writes the
    // blank one. NeuesFormular turns the returned bytes into text as UTF-8.
    if (typ == u"FR3")
        return report::Template::blankA4().toXml();
    return wp::save(wp::Document());
}

// A static inside the function, handed out by reference: the file commands assign to it, and the
// folder is then shared by every instance of the dialog until the program ends.
QString &startFolder()
{
    static QString folder;
    return folder;
}

// The documents folder is filled in at the first use. An empty name yields the folder itself, as
// the import commands need it. QDir::filePath returns an absolute name unchanged, so a caller must
// not pass one if the start folder is to count.
QString imStartordner(const QString &name)
{
    if (startFolder().isEmpty())
        startFolder() = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(startFolder()).filePath(name);
}

// Runs a change of the collection; a refusal of the database is said, not thrown.
bool ausfuehren(QWidget *owner, const std::function<void()> &schritt)
{
    // Other exception types than db::Error pass through. True means just that schritt returned
    // normally; a result of its own has to be carried out by a captured variable, as
    // DateiExportieren does with ok.
    try {
        schritt();
        return true;
    } catch (const db::Error &e) {
        ShowMessageDialog(owner, QStringLiteral("Formularsammlung"), MsgText(e.message()), QStringLiteral("W"));
    }
    return false;
}

// One row of the query, copied out so that the whole result can be sorted before the first tree
// item is made.
struct Zeile {
    int id = 0;
    QString kategorie, name, typ, gruppeA, gruppeB, bemerkung;
    bool m = false;
    QDate datum;
};

} // namespace

// Builds the widgets and connects them but reads no data; the filters and the tree stay empty
// until Vorbereiten runs. The connections come last, so the setup above them does not set off the
// handlers.
TfrmZLFormularAuswahlDB::TfrmZLFormularAuswahlDB(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmZLFormularAuswahlDB"));
    setWindowTitle(QStringLiteral("Formularsammlung bearbeiten "));
    resize(860, 560);

    lbGruppeA = new QLabel(this);
    lbGruppeB = new QLabel(this);
    cbGruppeA = new QComboBox(this);
    cbGruppeA->setObjectName(QStringLiteral("cbGruppeA"));
    cbGruppeB = new QComboBox(this);
    cbGruppeB->setObjectName(QStringLiteral("cbGruppeB"));
    for (QComboBox *cb : {cbGruppeA, cbGruppeB})
        cb->setMinimumContentsLength(8);
    lbGruppeA->setBuddy(cbGruppeA);
    lbGruppeB->setBuddy(cbGruppeB);

    tvFormulare = new QTreeWidget(this);
    tvFormulare->setObjectName(QStringLiteral("tvFormulare"));
    tvFormulare->setColumnCount(SpAnzahl);
    tvFormulare->setHeaderLabels({QStringLiteral("Formular"), QStringLiteral("Typ"), QStringLiteral("Land"),
                                  QStringLiteral("Schulform"), QStringLiteral("Ge\u00E4ndert"), QStringLiteral("Bemerkung")});
    tvFormulare->setContextMenuPolicy(Qt::CustomContextMenu);
    tvFormulare->setUniformRowHeights(true);
    tvFormulare->setAlternatingRowColors(true);
    tvFormulare->header()->setStretchLastSection(true);
    tvFormulare->setColumnWidth(SpName, 300);
    tvFormulare->setColumnWidth(SpTyp, 50);
    tvFormulare->setColumnWidth(SpGruppeA, 60);
    tvFormulare->setColumnWidth(SpGruppeB, 80);
    tvFormulare->setColumnWidth(SpDatum, 90);

    lbHinweis = new QLabel(this);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));
    lbHinweis->setWordWrap(true);

    pmFormulare = new QMenu(this);
    pmFormulare->setObjectName(QStringLiteral("pmFormulare"));
    // Passing this as context ends the connection together with the dialog. The name is taken as
    // Latin-1, so it should stay plain ASCII.
    auto aktion = [this](QMenu *menu, const QString &text, const char *name, auto fn) {
        QAction *a = menu->addAction(text, this, fn);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu *neu = pmFormulare->addMenu(QStringLiteral("Neues Formular"));
    pmnuNeuKVZ = aktion(neu, QStringLiteral("Zeugnisformular (KVZ)"), "pmnuNeuKVZ", [this] { NeuesFormular(QStringLiteral("KVZ")); });
    pmnuNeuWDV = aktion(neu, QStringLiteral("Dokumentvorlage (WDV)"), "pmnuNeuWDV", [this] { NeuesFormular(QStringLiteral("WDV")); });
    pmnuNeuFR3 = aktion(neu, QStringLiteral("Liste (FR3)"), "pmnuNeuFR3", [this] { NeuesFormular(QStringLiteral("FR3")); });
    pmnuEigenschaften = aktion(pmFormulare, QStringLiteral("Formulareigenschaften..."), "pmnuEigenschaften", [this] { Eigenschaften(); });
    pmFormulare->addSeparator();
    pmnuFormularLoeschen = aktion(pmFormulare, QStringLiteral("Formular l\u00F6schen"), "pmnuFormularLoeschen", [this] { FormularLoeschen(); });
    pmnuGruppeLoeschen = aktion(pmFormulare, QStringLiteral("Formulargruppe l\u00F6schen"), "pmnuGruppeLoeschen", [this] { KategorieLoeschen(); });
    pmnuAlleLoeschen = aktion(pmFormulare, QStringLiteral("Komplette Formularsammlung l\u00F6schen"), "pmnuAlleLoeschen", [this] { AlleLoeschen(); });
    pmFormulare->addSeparator();
    pmnuDateiImport = aktion(pmFormulare, QStringLiteral("Formulardatei importieren..."), "pmnuDateiImport", [this] { DateiImportieren(); });
    pmnuDateiExport = aktion(pmFormulare, QStringLiteral("Formulardatei speichern unter..."), "pmnuDateiExport", [this] { DateiExportieren(); });
    pmFormulare->addSeparator();
    pmnuSammlungImport = aktion(pmFormulare, QStringLiteral("Formularsammlung importieren..."), "pmnuSammlungImport", [this] { SammlungImportieren(); });
    pmnuSammlungExport = aktion(pmFormulare, QStringLiteral("Formularsammlung exportieren..."), "pmnuSammlungExport", [this] { SammlungExportieren(); });

    btBearbeiten = ZLButton(QStringLiteral(" Bearbeiten"), QStringLiteral("btBearbeiten"), this,
                            QStringLiteral("Formulare und Formularsammlungen anlegen, l\u00F6schen, importieren und exportieren"));
    // The button and the right click in the tree share this one menu, so the states set in
    // auswahlGeaendert hold for both.
    btBearbeiten->setMenu(pmFormulare);
    btOK = ZLButton(QStringLiteral("OK"), QStringLiteral("btOK"), this);
    btCancel = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btCancel"), this);

    auto *filter = new QHBoxLayout;
    filter->addWidget(lbGruppeA);
    filter->addWidget(cbGruppeA);
    filter->addSpacing(12);
    filter->addWidget(lbGruppeB);
    filter->addWidget(cbGruppeB);
    filter->addStretch();
    auto *unten = new QHBoxLayout;
    unten->addWidget(btBearbeiten);
    unten->addStretch();
    unten->addWidget(btOK);
    unten->addWidget(btCancel);
    auto *l = new QVBoxLayout(this);
    l->addLayout(filter);
    l->addWidget(tvFormulare, 1);
    l->addWidget(lbHinweis);
    l->addLayout(unten);

    connect(tvFormulare, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) {
                // The commands act on the current item, so the item under the mouse is made
                // current before the menu opens. A click on empty space leaves the selection as it
                // was.
                if (QTreeWidgetItem *item = tvFormulare->itemAt(p))
                    tvFormulare->setCurrentItem(item);
                pmFormulare->exec(tvFormulare->viewport()->mapToGlobal(p));
            });
    // This signal also fires while BuildTree clears and refills the tree. auswahlGeaendert ignores
    // it then, and BuildTree calls it once itself at the end.
    connect(tvFormulare, &QTreeWidget::currentItemChanged, this, [this] { auswahlGeaendert(); });
    connect(tvFormulare, &QTreeWidget::itemChanged, this, &TfrmZLFormularAuswahlDB::markieren);
    connect(tvFormulare, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Category nodes carry ID 0 and stop here, which leaves their double click to the tree's
        // own expanding and collapsing.
        if (!item || item->data(SpName, IDRole).toInt() <= 0)
            return;
        if (FMitKnoepfen)
            accept();
        else
            Eigenschaften();
    });
    for (QComboBox *cb : {cbGruppeA, cbGruppeB})
        connect(cb, &QComboBox::currentIndexChanged, this, [this] {
            // filterFuellen clears and refills the boxes, and each step can emit this signal.
            // Without the test the tree would be read again with half-filled filters.
            if (!FBauen)
                BuildTree();
        });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmZLFormularAuswahlDB::execute(const QString &aKategorie, int aFormularID, bool aShowButtons)
{
    Vorbereiten(aKategorie, aFormularID, aShowButtons);
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    // The position is stored however the dialog was closed. If template 17 is selected and the
    // user cancels, AFormularID becomes 17 although execute returns 0.
    if (gFormularsammlung) {
        gFormularsammlung->AKategorie = Kategorie();
        gFormularsammlung->AFormularID = FormularID();
    }
    // Zero stands for several cases: cancelled, opened without the OK button, or confirmed while
    // no template is selected.
    return ok && aShowButtons ? FormularID() : 0;
}

// The order matters: BuildTree reads the filter boxes, and a selection can be made only among
// nodes that already exist.
void TfrmZLFormularAuswahlDB::Vorbereiten(const QString &aKategorie, int aFormularID, bool aShowButtons)
{
    FMitKnoepfen = aShowButtons;
    btOK->setVisible(aShowButtons);
    btCancel->setText(aShowButtons ? QStringLiteral("Abbrechen") : QStringLiteral("Schlie\u00DFen"));
    filterFuellen();
    BuildTree();
    // The filters may hide the wanted template; then its category is tried. If that is missing
    // too, the node BuildTree picked stays selected.
    if (!SelectFormular(aFormularID))
        SelectKategorie(aKategorie);
    tvFormulare->setFocus();
}

// Refills both boxes from the values in the collection and keeps the user's choice by its text,
// because the position of an entry can shift when templates are added or deleted.
void TfrmZLFormularAuswahlDB::filterFuellen()
{
    FBauen = true;
    const TZLFormularsammlung *fs = gFormularsammlung;
    lbGruppeA->setText((fs ? fs->BezeichnungGruppeA : QStringLiteral("Land")) + QLatin1Char(' '));
    lbGruppeB->setText((fs ? fs->BezeichnungGruppeB : QStringLiteral("Schulform")) + QLatin1Char(' '));
    for (auto [cb, spalte] : {std::pair{cbGruppeA, "GruppeA"}, std::pair{cbGruppeB, "GruppeB"}}) {
        const QString vorher = cb->currentText();
        QStringList liste;
        if (gFormularsammlung)
            gFormularsammlung->ListDatenfeldToStrings(liste, QLatin1String(spalte), Alle);
        else
            liste << Alle;
        cb->clear();
        cb->addItems(liste);
        // findText returns -1 for a text that no longer occurs, and qMax turns that into entry 0.
        // A filter whose last template was deleted thus falls back to the first entry.
        cb->setCurrentIndex(qMax(0, cb->findText(vorher)));
    }
    FBauen = false;
}

void TfrmZLFormularAuswahlDB::BuildTree()
{
    if (!gFormularsammlung)
        return;
    // Both values must be read before clear(), which destroys the items they come from.
    const int warID = FormularID();
    const QString warKategorie = Kategorie();
    // Covers the clearing and the filling: setCheckState emits itemChanged, and without the flag
    // markieren would write each mark straight back to the database.
    FBauen = true;
    tvFormulare->clear();
    // Templates without a state or school form suit every filter.
    QString sql = QStringLiteral("SELECT ID, Kategorie, Name, TYP, GruppeA, GruppeB, Bemerkung, M, DatumB FROM Formulare "
                                 "WHERE ID IS NOT NULL");
    db::Params p;
    const QString a = wert(cbGruppeA), b = wert(cbGruppeB);
    // The fixed condition on ID in the query lets each filter be appended with AND, whether none,
    // one or both are set. The values travel as bound parameters and need no quoting.
    if (!a.isEmpty()) {
        sql += QStringLiteral(" AND (GruppeA = :GruppeA OR GruppeA IS NULL OR GruppeA = '')");
        p.insert(QStringLiteral("GruppeA"), a);
    }
    if (!b.isEmpty()) {
        sql += QStringLiteral(" AND (GruppeB = :GruppeB OR GruppeB IS NULL OR GruppeB = '')");
        p.insert(QStringLiteral("GruppeB"), b);
    }
    QList<Zeile> zeilen;
    try {
        db::Rows q = gFormularsammlung->DB().query(sql, p);
        while (q.next()) {
            Zeile z;
            z.id = q.value(0).toInt();
            // Blanks at the ends would otherwise split a category: "Klasse 5" and "Klasse 5 "
            // share one node this way.
            z.kategorie = q.value(1).toString().trimmed();
            z.name = q.value(2).toString();
            z.typ = q.value(3).toString().toUpper();
            z.gruppeA = q.value(4).toString();
            z.gruppeB = q.value(5).toString();
            // simplified() turns line breaks into blanks, so each remark stays on one line. The
            // tree relies on that, since it is told that its rows have uniform heights.
            z.bemerkung = q.value(6).toString().simplified();
            z.m = q.value(7).toBool();
            z.datum = q.value(8).toDate();
            zeilen << z;
        }
    } catch (const db::Error &e) {
        // Rows read before the error remain in zeilen and are still shown.
        ShowMessageDialog(this, QStringLiteral("Formularsammlung"), MsgText(e.message()), QStringLiteral("W"));
    }
    // Sorted here, so that both engines show the same order (and templates
    // without a category come last).
    std::stable_sort(zeilen.begin(), zeilen.end(), [](const Zeile &x, const Zeile &y) {
        // If just one of the two categories is empty, the result is true exactly when y is the
        // empty one, so the filled category comes first. With two empty or two filled categories
        // the next tests decide.
        if (x.kategorie.isEmpty() != y.kategorie.isEmpty())
            return y.kategorie.isEmpty();
        if (const int k = db::compareGerman(x.kategorie, y.kategorie))
            return k < 0;
        return db::compareGerman(x.name, y.name) < 0;
    });
    QTreeWidgetItem *kat = nullptr;
    for (const Zeile &z : zeilen) {
        // A new node starts where the category differs from that of the row before, which works
        // because the sorting has put equal categories side by side. Rows with the categories A, A
        // and none give two nodes. The role is compared, not the text, since the empty category
        // shows OhneKategorie.
        if (!kat || kat->data(SpName, KategorieRole).toString() != z.kategorie) {
            kat = new QTreeWidgetItem(tvFormulare);
            kat->setText(SpName, z.kategorie.isEmpty() ? OhneKategorie : z.kategorie);
            kat->setIcon(SpName, ui::themeIcon(QStringLiteral("folder")));
            // The zero tells category nodes from templates: FormularID, SelectFormular, markieren
            // and the double click all depend on it.
            kat->setData(SpName, IDRole, 0);
            kat->setData(SpName, KategorieRole, z.kategorie);
            QFont f = kat->font(SpName);
            f.setBold(true);
            kat->setFont(SpName, f);
        }
        auto *item = new QTreeWidgetItem(kat);
        item->setText(SpName, z.name);
        item->setIcon(SpName, typSymbol(z.typ));
        item->setText(SpTyp, z.typ);
        item->setText(SpGruppeA, z.gruppeA);
        item->setText(SpGruppeB, z.gruppeB);
        item->setText(SpDatum, z.datum.isValid() ? z.datum.toString(QStringLiteral("dd.MM.yyyy")) : QString());
        item->setText(SpBemerkung, z.bemerkung);
        item->setToolTip(SpName, QStringLiteral("Ankreuzen: f\u00FCr den Export markieren"));
        item->setData(SpName, IDRole, z.id);
        item->setData(SpName, KategorieRole, z.kategorie);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(SpName, z.m ? Qt::Checked : Qt::Unchecked);
    }
    // A second pass, because the number of templates under a node is known only after all rows are
    // in.
    for (int i = 0; i < tvFormulare->topLevelItemCount(); ++i) {
        QTreeWidgetItem *k = tvFormulare->topLevelItem(i);
        k->setText(SpTyp, QString());
        k->setToolTip(SpName, QStringLiteral("%1 Formular(e)").arg(k->childCount()));
    }
    if (zeilen.isEmpty())
        lbHinweis->setText(a.isEmpty() && b.isEmpty()
                               ? QStringLiteral("Die Formularsammlung ist leer. \u00DCber \"Bearbeiten\" lassen sich "
                                                "Formulardateien und Formularsammlungen importieren.")
                               : QStringLiteral("Keine Formulare f\u00FCr diese Auswahl."));
    else
        lbHinweis->setText(QStringLiteral("%1 Formular(e) in %2 Kategorie(n)").arg(zeilen.size()).arg(tvFormulare->topLevelItemCount()));
    // Reset before the selection is restored, so that the signals of that selection count again.
    FBauen = false;
    // The old template is tried first, then its category, then the first node. After the deletion
    // of one template of several, the selection thus lands on its category.
    if (!SelectFormular(warID) && !SelectKategorie(warKategorie) && tvFormulare->topLevelItemCount() > 0)
        tvFormulare->setCurrentItem(tvFormulare->topLevelItem(0));
    // Needed although a selection sends a signal: with an empty tree nothing becomes current, yet
    // the menu entries must still be updated.
    auswahlGeaendert();
}

// Returns false and leaves the selection alone if the template is not in the tree, for example
// because a filter hides it.
bool TfrmZLFormularAuswahlDB::SelectFormular(int aFormularID)
{
    // Zero would match no template, but it is also what callers hold when nothing was selected, so
    // the search is spared.
    if (aFormularID <= 0)
        return false;
    for (int i = 0; i < tvFormulare->topLevelItemCount(); ++i) {
        QTreeWidgetItem *k = tvFormulare->topLevelItem(i);
        for (int j = 0; j < k->childCount(); ++j)
            if (k->child(j)->data(SpName, IDRole).toInt() == aFormularID) {
                k->setExpanded(true);
                tvFormulare->setCurrentItem(k->child(j));
                return true;
            }
    }
    return false;
}

// An empty name finds nothing, not even the node of the templates without a category; the callers
// then go on with their own fallback.
bool TfrmZLFormularAuswahlDB::SelectKategorie(const QString &aKategorie)
{
    for (int i = 0; i < tvFormulare->topLevelItemCount(); ++i) {
        QTreeWidgetItem *k = tvFormulare->topLevelItem(i);
        if (!aKategorie.isEmpty() && k->data(SpName, KategorieRole).toString() == aKategorie) {
            k->setExpanded(true);
            tvFormulare->setCurrentItem(k);
            return true;
        }
    }
    return false;
}

int TfrmZLFormularAuswahlDB::FormularID() const
{
    const QTreeWidgetItem *item = tvFormulare->currentItem();
    return item ? item->data(SpName, IDRole).toInt() : 0;
}

// Gives the parent for a template, the item itself for a category node and null when nothing is
// selected. The tree has just these two levels, so one step up is enough.
QTreeWidgetItem *TfrmZLFormularAuswahlDB::kategorieKnoten() const
{
    QTreeWidgetItem *item = tvFormulare->currentItem();
    return item && item->parent() ? item->parent() : item;
}

// Empty both without a selection and for templates without a category. Whoever must tell the two
// apart tests kategorieKnoten for null, as KategorieLoeschen does.
QString TfrmZLFormularAuswahlDB::Kategorie() const
{
    const QTreeWidgetItem *k = kategorieKnoten();
    return k ? k->data(SpName, KategorieRole).toString() : QString();
}

// Sets the buttons and menu entries for the current node. Commands for a single template need a
// template selected; deleting a group also works from a template, through its parent.
void TfrmZLFormularAuswahlDB::auswahlGeaendert()
{
    if (FBauen)
        return;
    const bool formular = FormularID() > 0;
    btOK->setEnabled(formular);
    for (QAction *a : {pmnuFormularLoeschen, pmnuDateiExport, pmnuEigenschaften})
        a->setEnabled(formular);
    pmnuGruppeLoeschen->setEnabled(kategorieKnoten() != nullptr);
    const bool leer = tvFormulare->topLevelItemCount() == 0;
    // These two commands concern the whole collection, not the filtered view. An empty tree proves
    // an empty collection only when no filter is set, so with a filter they stay enabled.
    pmnuAlleLoeschen->setEnabled(!leer || !wert(cbGruppeA).isEmpty() || !wert(cbGruppeB).isEmpty());
    pmnuSammlungExport->setEnabled(pmnuAlleLoeschen->isEnabled());
}

// Runs after the tree has already changed its check box: the new state is written to the database
// or, if that fails, the box is turned back. Changes in other columns and on category nodes are
// ignored.
void TfrmZLFormularAuswahlDB::markieren(QTreeWidgetItem *item, int column)
{
    const int id = item ? item->data(SpName, IDRole).toInt() : 0;
    if (FBauen || column != SpName || id <= 0 || !gFormularsammlung)
        return;
    const bool mark = item->checkState(SpName) == Qt::Checked;
    // Marking needs a program that is not read-only, but unlike the other changes it does not go
    // through CheckPWAdmin.
    bool ok = !(gProg && gProg->CheckReadOnly(true));
    if (ok) {
        try {
            ok = gFormularsammlung->MarkSetzen(id, mark);
        } catch (const db::Error &e) {
            ShowMessageDialog(this, QStringLiteral("Formularsammlung"), MsgText(e.message()), QStringLiteral("W"));
            ok = false;
        }
    }
    if (!ok) {
        // Turning the box back emits itemChanged once more. Without the flag markieren would run
        // again and try to store the opposite mark.
        FBauen = true;
        item->setCheckState(SpName, mark ? Qt::Unchecked : Qt::Checked);
        FBauen = false;
    }
}

// Stands at the start of each command that changes templates. After true the collection exists,
// which is why the commands then use gFormularsammlung without testing it.
bool TfrmZLFormularAuswahlDB::aendern()
{
    // The read-only state is tested before CheckPWAdmin, so a change that is impossible anyway
    // does not get that far.
    if (!gFormularsammlung || (gProg && gProg->CheckReadOnly(true)))
        return false;
    return !gProg || gProg->CheckPWAdmin();
}

void TfrmZLFormularAuswahlDB::NeuesFormular(const QString &typ)
{
    if (!aendern())
        return;
    TZLFormularsammlung &fs = *gFormularsammlung;
    TZLFormular neu;
    neu.Typ = typ;
    neu.SammlungID = qMax(1, fs.ASammlungID);
    // The selected category and the filters are offered as defaults. If they are kept, the new
    // template also shows under the filters now set.
    neu.Kategorie = Kategorie();
    neu.GruppeA = wert(cbGruppeA);
    neu.GruppeB = wert(cbGruppeB);
    neu.Ersteller = gProg ? gProg->FUser : QString();
    TfrmDLGFormulareigenschaften dialog(this);
    if (!dialog.execute(neu))
        return;
    // AddAFormular takes its data from the collection's AFormular, so the record and its blank
    // content have to be in place before the call.
    fs.AFormular = neu;
    fs.AFormular.FormularData = QString::fromUtf8(leeresFormular(neu.Typ));
    int id = 0;
    try {
        id = fs.AddAFormular(true);
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Einf\u00FCgen des neuen Formulars"), MsgText(e.message()),
                          QStringLiteral("W"));
        return;
    }
    // A negative ID means the name was taken in the meantime. The method goes on after the
    // message, so that the rebuilt tree shows the other template.
    if (id < 0)
        ShowMessageDialog(this, QStringLiteral("Formular \"") + neu.Name + QStringLiteral("\" nicht gespeichert"),
                          QStringLiteral("An einem anderen Arbeitsplatz wurde inzwischen ein Formular dieses Namens angelegt."),
                          QStringLiteral("W"));
    filterFuellen();
    BuildTree();
    // With an ID of its own the new row is selected; otherwise the template that already bears the
    // name is looked up.
    SelectFormular(id > 0 ? id : fs.GetIDFromName(neu.Name));
}

void TfrmZLFormularAuswahlDB::FormularLoeschen()
{
    const int id = FormularID();
    if (id <= 0 || !aendern())
        return;
    const QString name = tvFormulare->currentItem()->text(SpName);
    // The choices are counted from 1 in the order of the texts between the "|" signs. Any result
    // but 1 leaves the template alone.
    if (ShowChoiceDialog(this, QStringLiteral("Formular l\u00F6schen"),
                         QStringLiteral("Das Formular \"") + MsgText(name) +
                             QStringLiteral("\" wird aus der Formularsammlung gel\u00F6scht."),
                         QStringLiteral("Formular l\u00F6schen|Abbrechen")) != 1)
        return;
    ausfuehren(this, [id] { gFormularsammlung->DeleteFormularID(id); });
    // Read again even after a refused deletion, so that the tree shows what the table really
    // holds.
    BuildTree();
}

namespace {

// A deletion of templates: the question counts what lesen reads, and loeschen deletes
// those IDs; a template another machine adds or moves meanwhile stays and is named.
void formulareLoeschen(QWidget *owner, const QString &titel, const QString &text, const QString &knoepfe,
                      const std::function<QList<int>()> &lesen,
                      const std::function<TSchuelerLoeschung(const QList<int> &)> &loeschen)
{
    GezaehltLoeschen(owner, {"Formular", "Formulare", QStringLiteral("Formularsammlung"), QStringLiteral("Formulare gel\u00F6scht")},
                     lesen,
                     [&](const QString &anzahl) {
                         // Only the first button confirms. The count is handed in by
                         // GezaehltLoeschen and set below the question.
                         return ShowChoiceDialog(owner, titel, text + QStringLiteral("<br><br>") + anzahl, knoepfe) == 1;
                     },
                     loeschen);
}

} // namespace

// The node is tested, not the category name, because an empty name is a valid group here: the
// templates without a category.
void TfrmZLFormularAuswahlDB::KategorieLoeschen()
{
    if (!kategorieKnoten() || !aendern())
        return;
    // The functions below hold this copy by reference, so they may run only while this call lasts.
    // Only the category is handed on, not the filters, so the question concerns the whole group
    // and not just its visible part.
    const QString kategorie = Kategorie();
    formulareLoeschen(this, QStringLiteral("Formulargruppe l\u00F6schen"),
                     QStringLiteral("Alle Formulare der Gruppe \"") + MsgText(kategorie.isEmpty() ? OhneKategorie : kategorie) +
                         QStringLiteral("\" werden gel\u00F6scht."),
                     QStringLiteral("Formulargruppe l\u00F6schen|Abbrechen"),
                     [&] { return gFormularsammlung->KategorieIDs(kategorie); },
                     [&](const QList<int> &gefragt) { return gFormularsammlung->DeleteFormularKategorie(kategorie, gefragt); });
    filterFuellen();
    BuildTree();
}

// Needs no selection and ignores the filters: the IDs come from AlleIDs and not from the tree.
void TfrmZLFormularAuswahlDB::AlleLoeschen()
{
    if (!aendern())
        return;
    formulareLoeschen(this, QStringLiteral("Komplette Formularsammlung l\u00F6schen"),
                     QStringLiteral("Die Komplette Formularsammlung mit allen Formularen wird gel\u00F6scht."),
                     QStringLiteral("Formularsammlung l\u00F6schen|Abbrechen"), [] { return gFormularsammlung->AlleIDs(); },
                     [](const QList<int> &gefragt) { return gFormularsammlung->DeleteFormularAlle(gefragt); });
    filterFuellen();
    BuildTree();
}

void TfrmZLFormularAuswahlDB::DateiImportieren()
{
    if (!aendern())
        return;
    const QString datei = ui::Presenter::instance().openFileName(
        this,
        {QStringLiteral("Formulardatei importieren"), imStartordner(QString()),
         QStringLiteral("ZLS Formulardateien (*.fr3 *.kvz *.wdv);;FR3-Datei (*.fr3);;KVZ-Datei (*.kvz);;"
                        "WDV-Datei (*.wdv);;Alle Datei (*)")});
    if (datei.isEmpty())
        return;
    // Remembered as soon as a file is chosen, so the next file dialog opens there even if the
    // import fails.
    startFolder() = QFileInfo(datei).absolutePath();
    TZLFormularsammlung &fs = *gFormularsammlung;
    bool ok = false;
    try {
        // Category, state and school form follow from the file's name.
        ok = fs.ImportFormularFile(datei, QString(), QString(), QString());
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Einf\u00FCgen des neuen Formulars"), MsgText(e.message()),
                          QStringLiteral("W"));
        return;
    }
    // QFileInfo gives size 0 both for an empty file and for one that cannot be found, which is why
    // the text names both possibilities.
    if (!ok && QFileInfo(datei).size() == 0)
        ShowMessageDialog(this, QStringLiteral("Formulardatei importieren"),
                          QStringLiteral("Die Datei <b>") + MsgText(QFileInfo(datei).fileName()) +
                              QStringLiteral("</b> ist leer oder kann nicht gelesen werden."),
                          QStringLiteral("W"));
    filterFuellen();
    BuildTree();
    // The template is looked up under the file name without its last ending: "Klasse.5.kvz" is
    // searched as "Klasse.5". Without a positive ID the selection made by BuildTree stays.
    SelectFormular(fs.GetIDFromName(QFileInfo(datei).completeBaseName()));
}

// Does not go through aendern, because the collection is only read here.
void TfrmZLFormularAuswahlDB::DateiExportieren()
{
    const int id = FormularID();
    if (id <= 0 || !gFormularsammlung)
        return;
    const QTreeWidgetItem *item = tvFormulare->currentItem();
    const QString typ = item->text(SpTyp);
    // Type KVZ gives "kvz"; a template without a type is offered as "dat". The same ending serves
    // the proposal, the filter and the completion below.
    const QString endung = typ.isEmpty() ? QStringLiteral("dat") : typ.toLower();
    // Only the name's last part: a template's name never chooses the folder.
    QString datei = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("Formulardatei speichern unter"),
               imStartordner(QFileInfo(item->text(SpName)).fileName() + QLatin1Char('.') + endung),
               typ + QStringLiteral("-Datei (*.") + endung + QStringLiteral(");;Alle Datei (*)")});
    if (datei.isEmpty())
        return;
    // Only a name without any ending is completed: "Zeugnis" becomes "Zeugnis.kvz", while "Zeugnis
    // 1.2" counts as having the ending "2" and stays.
    if (QFileInfo(datei).suffix().isEmpty())
        datei += QLatin1Char('.') + endung;
    startFolder() = QFileInfo(datei).absolutePath();
    bool ok = false;
    // Two failures are kept apart: a database error is reported by ausfuehren and ends the
    // command, a false result leads to the message about the file.
    if (!ausfuehren(this, [&] { ok = gFormularsammlung->ExportFormularFile(id, datei); }))
        return;
    if (!ok)
        ShowMessageDialog(this, QStringLiteral("Formulardatei speichern"),
                          QStringLiteral("Die Datei <b>") + MsgText(QDir::toNativeSeparators(datei)) +
                              QStringLiteral("</b> konnte nicht geschrieben werden."),
                          QStringLiteral("W"));
}

void TfrmZLFormularAuswahlDB::SammlungImportieren()
{
    if (!aendern())
        return;
    const QString datei = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("Formularsammlung importieren"), imStartordner(QString()),
               QStringLiteral("Formularsammlung (*.db)")});
    if (datei.isEmpty())
        return;
    startFolder() = QFileInfo(datei).absolutePath();
    gFormularsammlung->ImportFile(datei, this);
    // Filters first, because imported templates may bring values the boxes do not yet list.
    filterFuellen();
    BuildTree();
}

void TfrmZLFormularAuswahlDB::SammlungExportieren()
{
    if (gFormularsammlung)
        gFormularsammlung->ExportFile(this);
}

void TfrmZLFormularAuswahlDB::Eigenschaften()
{
    const int id = FormularID();
    if (id <= 0 || !aendern())
        return;
    try {
        // False means nothing was stored, so the tree needs no new reading.
        if (!gFormularsammlung->DLGFormularSaveDB(id, this))
            return;
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Formulareigenschaften"), MsgText(e.message()), QStringLiteral("W"));
        return;
    }
    filterFuellen();
    BuildTree();
    // Found by ID, since the name and the category may just have changed. If the new values no
    // longer suit the filters, the selection made by BuildTree stays.
    SelectFormular(id);
}

// A member of the collection class that lives here because it needs the dialog. The browser works
// on gFormularsammlung, not on the object this is called for.
int TZLFormularsammlung::DLGFormularAuswahl(const QString &aKategorie, int aFormularID, bool aShowButtons, QWidget *owner)
{
    // A new dialog for each call, so filters chosen earlier do not carry over; the last position
    // does, through the fields execute stores.
    TfrmZLFormularAuswahlDB browser(owner ? owner : QApplication::activeWindow());
    browser.setWindowTitle(QStringLiteral("Formularauswahl"));
    return browser.execute(aKategorie, aFormularID, aShowButtons);
}
