/*
 * Manages groups of pupils, stored as rows of PGruppen with their memberships in PGruppen_MB. Free
 * functions add and remove members and delete groups, each in its own transaction, and the windows
 * call them and then reload what they show. The groups window keeps its choice in the global
 * AktiveGruppeID, which its loading, dropping, removing and printing code shares, so that value
 * must be set before the members are loaded. A second dialog creates or edits one group and checks
 * against the values it loaded, and a third lets the user pick a group and returns its ID.
 * Printing and opening a pupil's card go through callbacks in GruppenDruck, which may be unset.
 */
#include "records/fGruppen.h"

#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLAenderung.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <optional>

// The group chosen in the groups window, -1 for none. Reloading the list and choosing an entry set
// it, and the window's destructor resets it.
int AktiveGruppeID = -1;
// A QPointer, because the window deletes itself on closing; the pointer then turns null and
// GruppenAnzeigen can tell that no window is open.
QPointer<TfrmGruppen> frmGruppen;

// Created at the first call, so callbacks can be registered without depending on the order in
// which static objects are initialised. The reference is to the one shared object; test a callback
// before calling it.
TGruppenDruck &GruppenDruck()
{
    static TGruppenDruck druck;
    return druck;
}

namespace {
void showDbError(QWidget *owner, const db::Error &e)
{
    // A lost connection was said when it was met, with the offer to connect again.
    if (VerbindungVerloren(e))
        return;
    ShowMessageDialog(owner, QStringLiteral("Datenbankfehler"), MsgText(e.message()), QStringLiteral("W"),
                      QStringLiteral("signal"));
}
// Takes the group first and the pupil second, the reverse of GruppeMitgliedAdd and
// GruppeMitgliedDelete. Both are plain ints, so the compiler does not notice a swap.
const db::Params gidParams(int GID, int PID)
{
    return {{QStringLiteral("GID"), GID}, {QStringLiteral("PID"), PID}};
}
} // namespace

// Names need not be unique: ordering by ID makes the lowest ID win. An unknown name gives -1.
int GetGruppeID(db::Connection &c, const QString &Bezeichnung)
{
    return c
        .scalar(QStringLiteral("SELECT ID FROM PGruppen WHERE Bezeichnung=:Bezeichnung ORDER BY ID"),
                {{QStringLiteral("Bezeichnung"), Bezeichnung}}, -1)
        .toInt();
}

// Asks the user, checks that changes are permitted, then deletes the group and its memberships in
// one transaction, so neither remains without the other. True is returned only after the commit;
// cancelling, a group already gone and a database error all give false.
bool GruppeLoeschen(db::Connection &c, int GID, QWidget *owner)
{
    if (ShowQuestionDialog(owner, QStringLiteral("Gruppe löschen"),
                           QStringLiteral("Die komplette Gruppe wird gelöscht."),
                           QStringLiteral("Gruppe löschen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    if (!ZLMayChange())
        return false;
    try {
        db::Transaction t(c);
        // The group row first: a membership being added at another machine holds it,
        // so its row is there to be deleted once the group is free.
        const int n =
            c.exec(QStringLiteral("DELETE FROM PGruppen WHERE (ID=:ID)"), {{QStringLiteral("ID"), GID}});
        // Zero rows means the group no longer exists; the memberships are then left alone and no
        // message appears.
        if (n != 1)
            return false; // the guard rolls back
        c.exec(QStringLiteral("DELETE FROM PGruppen_MB WHERE (GID=:GID)"), {{QStringLiteral("GID"), GID}});
        t.commit();
        return true;
    } catch (const db::Error &e) {
        showDbError(owner, e);
        return false;
    }
}

// Adds a pupil to a group unless the group or the pupil is missing, he is a member already or,
// with sperreBeachten, he is locked. PostgreSQL looks for obstacles before the insert, with the
// rows held; the other engine inserts first and looks for the reason only if no row came of it.
// There is no handler here, so a db::Error reaches the caller.
TMitgliedAufnahme GruppeMitgliedAdd(db::Connection &c, int PID, int GID, bool sperreBeachten)
{
    const db::Params p = gidParams(GID, PID);
    const bool server = c.engine() == db::Engine::PostgreSQL;
    db::Transaction t(c);
    // Why he cannot be added now, if so. On the server the group and the pupil are held
    // from here on: a second machine adding him waits and then finds him a member.
    const auto hindernis = [&]() -> std::optional<TMitgliedAufnahme> {
        // The order of the checks decides which reason is reported: a missing group comes before a
        // missing or locked pupil. With sperreBeachten, a locked pupil who already belongs to the
        // group is therefore reported as locked, not as a member.
        if (!c.firstRow(QStringLiteral("SELECT ID FROM PGruppen WHERE ID=:GID") +
                            (server ? QStringLiteral(" FOR UPDATE") : QString()),
                        p))
            return TMitgliedAufnahme::GruppeFehlt;
        switch (SchuelerHalten(c, PID)) {
        case TSchuelerStand::Fehlt:
            return TMitgliedAufnahme::SchuelerFehlt;
        case TSchuelerStand::Gesperrt:
            // Without sperreBeachten the lock is no obstacle, matching the second insert below,
            // which does not test MLock.
            if (sperreBeachten)
                return TMitgliedAufnahme::SchuelerGesperrt;
            break;
        case TSchuelerStand::Frei:
            break;
        }
        return std::nullopt;
    };
    // SQLite: the insert alone decides, as one write; a read before it would leave
    // this change behind another machine's write that is waiting to commit.
    if (server)
        if (const auto h = hindernis()) {
            // Nothing was written; the commit just ends the transaction and releases the held
            // rows.
            t.commit();
            return *h;
        }
    int n = 0;
    // Selecting from both tables yields no row when the group or the pupil is missing, and NOT
    // EXISTS prevents a second membership, so the result is 1 or 0 rows when the IDs are unique.
    // COALESCE makes a null MLock count as not locked.
    if (sperreBeachten)
        n = c.exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) SELECT g.ID, s.ID FROM PGruppen g, Schueler s "
                                  "WHERE g.ID=:GID AND s.ID=:PID AND COALESCE(s.MLock, 0) = 0"
                                  " AND NOT EXISTS (SELECT 1 FROM PGruppen_MB m WHERE m.GID=:GID AND m.PID=:PID)"),
                   p);
    else
        n = c.exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) SELECT g.ID, s.ID FROM PGruppen g, Schueler s "
                                  "WHERE g.ID=:GID AND s.ID=:PID"
                                  " AND NOT EXISTS (SELECT 1 FROM PGruppen_MB m WHERE m.GID=:GID AND m.PID=:PID)"),
                   p);
    // With no row inserted the obstacles are looked up, and if there is none, membership is the
    // remaining reason. Example: pupil 7 is already in group 3, so the insert gives 0, hindernis
    // gives nullopt and the answer is SchonMitglied.
    const TMitgliedAufnahme a =
        n == 1 ? TMitgliedAufnahme::Aufgenommen : hindernis().value_or(TMitgliedAufnahme::SchonMitglied);
    t.commit();
    return a;
}

// The message for a refusal. Being added and being a member already give an empty text, as there
// is nothing to report to the user.
QString GruppeMitgliedGrund(TMitgliedAufnahme a)
{
    switch (a) {
    case TMitgliedAufnahme::GruppeFehlt:
        return QStringLiteral("Die Gruppe wurde inzwischen an einem anderen Arbeitsplatz gel\u00F6scht.");
    case TMitgliedAufnahme::SchuelerFehlt:
        return SchuelerStandText(TSchuelerStand::Fehlt);
    case TMitgliedAufnahme::SchuelerGesperrt:
        return SchuelerStandText(TSchuelerStand::Gesperrt);
    case TMitgliedAufnahme::Aufgenommen:
    case TMitgliedAufnahme::SchonMitglied:
        break;
    }
    return QString();
}

// Removes one membership after a question. True means that exactly one row was deleted and
// committed, so the caller need not reload after false. A pupil whose own row is missing does not
// stop the removal; only his lock does.
bool GruppeMitgliedDelete(db::Connection &c, int PID, int GID, QWidget *owner)
{
    if (ShowQuestionDialog(owner, QStringLiteral("Schüler aus Gruppe löschen"),
                           QStringLiteral("Der ausgewählte Schüler wird aus der Gruppe entfernt"),
                           QStringLiteral("Schüler entfernen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    if (!ZLMayChange())
        return false;
    try {
        db::Transaction t(c);
        // His lock is read again with his row held: another machine may have locked
        // him after the window read the group.
        if (SchuelerHalten(c, PID) == TSchuelerStand::Gesperrt) {
            // Ends the transaction before the message appears, so his row is not held while the
            // dialog waits for the user.
            t.commit();
            ShowMessageDialog(owner, QStringLiteral("Nicht gel\u00F6scht"), SchuelerStandText(TSchuelerStand::Gesperrt),
                              QStringLiteral("W"));
            return false;
        }
        const bool entfernt =
            c.exec(QStringLiteral("DELETE FROM PGruppen_MB WHERE (GID=:GID) AND (PID=:PID)"), gidParams(GID, PID)) == 1;
        t.commit();
        return entfernt;
    } catch (const db::Error &e) {
        showDbError(owner, e);
        return false;
    }
}

// Names of the groups a pupil belongs to. The join with Schueler means that memberships left
// behind by a deleted pupil yield nothing. A db::Error passes to the caller.
QStringList GruppenListeSchueler(db::Connection &c, int PID)
{
    QStringList names;
    db::Rows q =
        c.query(QStringLiteral("SELECT p.Bezeichnung FROM PGruppen p JOIN PGruppen_MB g ON (p.ID=g.GID) "
                               "JOIN Schueler a ON (g.PID=a.ID) WHERE a.ID=:PID ORDER BY ") + c.dialect().germanOrder(QStringLiteral("p.Bezeichnung")),
                {{QStringLiteral("PID"), PID}});
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void GruppenListeSchueler(db::Connection &c, int PID, QListWidget *list)
{
    // Cleared before the query, so a failing query leaves an empty list rather than another
    // pupil's groups.
    list->clear();
    list->addItems(GruppenListeSchueler(c, PID));
}

// Works as a switch: a call while the window is open closes it, otherwise a new one is created and
// shown.
void GruppenAnzeigen(QWidget *owner, db::Connection &c)
{
    if (frmGruppen) {
        frmGruppen->close();
        return;
    }
    frmGruppen = new TfrmGruppen(c, owner);
    frmGruppen->Execute();
}

// Modal choice of a group; -1 when cancelled or when the list could not be read.
int GruppeAuswaehlen(QWidget *owner, db::Connection &c)
{
    TfrmGruppen_Auswahl dlg(c, owner);
    return dlg.Execute();
}

// Hands the job to the registered callback and does nothing while none is set. The groups window
// passes -1 as GID for all groups.
void PrintGruppenliste(db::Connection &, int GID, QWidget *)
{
    if (GruppenDruck().Gruppenliste)
        GruppenDruck().Gruppenliste(GID);
}

// ---------------------------------------------------------------- groups window

TfrmGruppen::TfrmGruppen(db::Connection &c, QWidget *owner) : QWidget(owner, Qt::Window), FDB(c)
{
    setObjectName(QStringLiteral("frmGruppen"));
    // Closing destroys the window, which turns frmGruppen null and resets AktiveGruppeID in the
    // destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 520);
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lbTitel = new QLabel(QStringLiteral("Gruppe"), this);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    cbGruppe = new QComboBox(this);
    cbGruppe->setObjectName(QStringLiteral("cbGruppe"));
    cbGruppe->setToolTip(QStringLiteral("Gruppe aus der Liste auswählen"));
    cbGruppe->setMinimumWidth(220);
    auto *btNeu = new QPushButton(QStringLiteral("Neue Gruppe"), this);
    btNeu->setObjectName(QStringLiteral("btNeueGruppe"));
    btNeu->setToolTip(QStringLiteral("Neue Gruppe anlegen"));
    top->addWidget(lbTitel);
    top->addWidget(cbGruppe, 1);
    top->addWidget(btNeu);
    v->addLayout(top);
    auto *line =
        new QLabel(QStringLiteral("Eine Gruppe enthält eine Zusammenstellung einzelner Schüler"), this);
    v->addWidget(line);

    FStack = new QStackedWidget(this);
    auto *explain = ZLTextLabel(
        QStringLiteral(
            "Eine Gruppe kann eine Zusammenstellung beliebiger Schüler enthalten. Damit können Sie Schüler "
            "aus "
            "unterschiedlichen Klassen zusammenfassen oder innerhalb einer Klasse weitere Unterteilungen "
            "vornehmen. Jeder Schüler kann mehreren Gruppen angehören. Wählen Sie eine vorhandene Gruppe aus "
            "der "
            "Auswahlliste oder klicken Sie auf \"Neue Gruppe\", um eine neue Gruppe anzulegen."),
        QStringLiteral("pnInfo"), FStack);
    explain->setAlignment(Qt::AlignCenter);
    explain->setMargin(30);
    sgMitglieder = new ui::StringGrid(FStack);
    sgMitglieder->setObjectName(QStringLiteral("sgMitglieder"));
    // Row 0 is the header and members start at row 1. The column order is relied on by
    // MitgliederLaden, and currentPupilID reads the ID from column 0.
    sgMitglieder->grid()->setGridSize(1, 4);
    sgMitglieder->grid()->setFixed(1, 0);
    sgMitglieder->grid()->setRowCells(0, {QStringLiteral("ID"), QStringLiteral("SNR"),
                                          QStringLiteral("Name, Vorname"), QStringLiteral("Klasse")});
    // The ID column is hidden but must stay in the grid, since it is the link from a row to its
    // pupil.
    sgMitglieder->setGridColumnHidden(0, true);
    sgMitglieder->setGridColumnWidth(1, 60);
    sgMitglieder->setGridColumnWidth(3, 80);
    sgMitglieder->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    sgMitglieder->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgMitglieder->setAcceptDrops(true);
    sgMitglieder->viewport()->setAcceptDrops(true);
    // Qt delivers drag and drop events of an item view to its viewport, so the filter has to sit
    // there and not on the grid.
    sgMitglieder->viewport()->installEventFilter(this);
    sgMitglieder->setContextMenuPolicy(Qt::CustomContextMenu);
    // MitgliederLaden switches pages by number: 0 is the explanation, 1 the grid. Keep this order.
    FStack->addWidget(explain);
    FStack->addWidget(sgMitglieder);
    v->addWidget(FStack, 1);

    auto *bottom = new QHBoxLayout;
    lbHinweis = ZLTextLabel(
        QStringLiteral(
            "Ziehen Sie Schüler mit gedrückter Maustaste aus dem Hauptfenster in diese Gruppenliste"),
        QStringLiteral("lbHinweis"), this);
    lbAnzahl = new QLabel(this);
    lbAnzahl->setMinimumWidth(80);
    lbAnzahl->setObjectName(QStringLiteral("lbAnzahl"));
    btDrucken = new QPushButton(QStringLiteral("Drucken"), this);
    btDrucken->setObjectName(QStringLiteral("btDrucken"));
    btTools = new QPushButton(QStringLiteral("..."), this);
    btTools->setObjectName(QStringLiteral("btTools"));
    btTools->setToolTip(QStringLiteral("Zusätzliche Funktionen aufrufen"));
    auto *btClose = new QPushButton(QStringLiteral("Schließen"), this);
    btClose->setObjectName(QStringLiteral("btSchliessen"));
    bottom->addWidget(lbHinweis, 1);
    bottom->addWidget(lbAnzahl);
    bottom->addWidget(btDrucken);
    bottom->addWidget(btTools);
    bottom->addWidget(btClose);
    v->addLayout(bottom);

    pmnuGrid = new QMenu(this);
    pmnuGrid->setObjectName(QStringLiteral("pmnuGrid"));
    // The callback and the row are tested again when the command runs, not just when the menu
    // opens.
    QAction *acKarte = pmnuGrid->addAction(QStringLiteral("Karteikarte des Schülers anzeigen"), this, [this] {
        if (GruppenDruck().Karteikarte && currentPupilID() > 0)
            GruppenDruck().Karteikarte(currentPupilID());
    });
    pmnuGrid->addSeparator();
    QAction *acEntfernen = pmnuGrid->addAction(QStringLiteral("Schüler aus Gruppe entfernen"), this,
                                               &TfrmGruppen::MitgliedEntfernen);
    QAction *acLoeschen =
        pmnuGrid->addAction(QStringLiteral("Gruppe löschen"), this, &TfrmGruppen::GruppeLoeschenAktiv);
    QAction *acAendern =
        pmnuGrid->addAction(QStringLiteral("Gruppe ändern..."), this, &TfrmGruppen::GruppeAendern);
    // The commands are enabled each time the menu opens, from the current row and the active
    // group. The captured action pointers stay valid because the menu owns the actions.
    connect(pmnuGrid, &QMenu::aboutToShow, this, [=, this] {
        const bool pupil = currentPupilID() > 0;
        acKarte->setEnabled(pupil && bool(GruppenDruck().Karteikarte));
        acEntfernen->setEnabled(pupil);
        acLoeschen->setEnabled(AktiveGruppeID > 0);
        acAendern->setEnabled(AktiveGruppeID > 0);
    });

    // activated is emitted for a choice by the user, not for setCurrentIndex, so rebuilding the
    // list does not load members once per step.
    connect(cbGruppe, &QComboBox::activated, this, &TfrmGruppen::chooseGroup);
    connect(btNeu, &QPushButton::clicked, this, &TfrmGruppen::NeueGruppe);
    connect(btDrucken, &QPushButton::clicked, this, &TfrmGruppen::Drucken);
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    // The same menu serves the button and the right click; in both cases its commands act on the
    // grid's current row.
    connect(btTools, &QPushButton::clicked, this,
            [this] { pmnuGrid->popup(btTools->mapToGlobal(QPoint(0, 0))); });
    connect(sgMitglieder, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmnuGrid->popup(sgMitglieder->viewport()->mapToGlobal(p)); });
    connect(sgMitglieder, &QAbstractItemView::doubleClicked, this, [this] {
        if (GruppenDruck().Karteikarte && currentPupilID() > 0)
            GruppenDruck().Karteikarte(currentPupilID());
    });
}

TfrmGruppen::~TfrmGruppen()
{
    // Without a window there is no active group, so the global must not keep an ID that may be
    // deleted later.
    AktiveGruppeID = -1;
}

// Shows the window without waiting for it to close; the list starts on the placeholder, so the
// explanation page is visible.
void TfrmGruppen::Execute()
{
    setWindowTitle(QStringLiteral(" Gruppen"));
    GruppenlisteLaden(QString());
    show();
}

// Rebuilds the combo box, selects the group called name and loads its members. An empty or unknown
// name selects the placeholder, whose data -1 means no group.
void TfrmGruppen::GruppenlisteLaden(const QString &name)
{
    cbGruppe->clear();
    cbGruppe->addItem(QStringLiteral("<Auswahl>"), -1);
    int select = 0;
    try {
        db::Rows q =
            FDB.query(QStringLiteral("SELECT ID, Bezeichnung FROM PGruppen ORDER BY ") + FDB.dialect().germanOrder(QStringLiteral("Bezeichnung")) + QStringLiteral(", ID"));
        while (q.next()) {
            const QString bz = q.value(1).toString();
            // Unnamed groups are not offered. This also keeps an empty name argument from matching
            // one of them.
            if (bz.isEmpty())
                continue;
            cbGruppe->addItem(bz, q.value(0).toInt());
            // Index 0 is the placeholder, so select == 0 means nothing found yet and the first
            // match wins. With groups A, B, B and name "B", the first B is at index 2 and the
            // second no longer changes it.
            if (select == 0 && bz == name)
                select = cbGruppe->count() - 1;
        }
    } catch (const db::Error &e) {
        showDbError(this, e);
    }
    cbGruppe->setCurrentIndex(select);
    // Taken from the selected entry, so the global and the combo box agree even if the query
    // failed part way.
    AktiveGruppeID = cbGruppe->currentData().toInt();
    MitgliederLaden(AktiveGruppeID);
}

void TfrmGruppen::chooseGroup(int index)
{
    // A choice by the user has already moved the combo box; a direct call with another index moves
    // it here.
    if (cbGruppe->currentIndex() != index)
        cbGruppe->setCurrentIndex(index);
    AktiveGruppeID = cbGruppe->itemData(index).toInt();
    MitgliederLaden(AktiveGruppeID);
}

// Shows the members of GID and adapts the page, buttons, counter and hint. AktiveGruppeID must
// already equal GID: the page follows GID, but the visibility of the buttons follows the global.
void TfrmGruppen::MitgliederLaden(int GID)
{
    FStack->setCurrentIndex(GID >= 0 ? 1 : 0);
    auto *g = sgMitglieder->grid();
    // Cuts the grid back to its header row, so each new member is appended at the row number equal
    // to the current row count.
    g->setGridSize(1, 4);
    int n = 0;
    try {
        db::Rows q =
            FDB.query(QStringLiteral("SELECT a.ID, a.SNR, a.Name, a.Vorname, a.Klasse FROM PGruppen_MB g "
                                     "JOIN Schueler a ON (g.PID=a.ID) WHERE g.GID=:GID ORDER BY a.ID"),
                      {{QStringLiteral("GID"), GID}});
        while (q.next()) {
            const int r = g->gridRows();
            g->insertGridRow(r);
            // A missing or zero SNR is shown as an empty cell instead of 0.
            const int snr = q.value(1).toInt();
            g->setRowCells(r, {q.value(0).toString(), snr > 0 ? QString::number(snr) : QString(),
                               q.value(2).toString() + QStringLiteral(", ") + q.value(3).toString(),
                               q.value(4).toString()});
            ++n;
        }
    } catch (const db::Error &e) {
        showDbError(this, e);
    }
    lbTitel->setToolTip(QString::number(GID));
    const bool active = AktiveGruppeID >= 0;
    lbHinweis->setVisible(active);
    btTools->setVisible(active);
    btDrucken->setVisible(active);
    // The print button is visible for an active group but stays disabled until a print callback is
    // registered.
    btDrucken->setEnabled(bool(GruppenDruck().Gruppenliste));
    lbAnzahl->setText(active && n > 0 ? CountText(n, QStringLiteral("Schüler"), QStringLiteral("Schüler"))
                                      : QString());
    // The drag hint turns red while no member is shown, to draw attention to how pupils are added.
    lbHinweis->setStyleSheet(n == 0 ? QStringLiteral("color: red") : QStringLiteral("color: black"));
}

// ID of the pupil in the current row, or -1 for the header, for no current row and for a cell that
// is not a number. Callers test for > 0.
int TfrmGruppen::currentPupilID() const
{
    const int r = sgMitglieder->currentGridRow();
    if (r < 1)
        return -1;
    bool ok = false;
    const int id = sgMitglieder->grid()->cell(r, 0).toInt(&ok);
    return ok ? id : -1;
}

// Adds the dropped pupils to the active group and returns how many were new. Each pupil has his
// own transaction, so those added before a failure stay added. Pupils who are already members are
// passed over without a message.
int TfrmGruppen::dropPupils(const QList<int> &ids)
{
    if (AktiveGruppeID < 0 || ids.isEmpty() || !ZLMayChange())
        return 0;
    int added = 0;
    QStringList geloescht; // pupils deleted at another machine since the main window listed them
    QStringList gesperrt;  // a locked pupil's data (his groups too) stays as it is
    bool gruppeFehlt = false;
    try {
        QList<int> gesperrtIDs;
        for (int id : ids) {
            const TMitgliedAufnahme a = GruppeMitgliedAdd(FDB, id, AktiveGruppeID, true);
            if (a == TMitgliedAufnahme::Aufgenommen)
                ++added;
            else if (a == TMitgliedAufnahme::SchuelerFehlt)
                geloescht << QStringLiteral("ID ") + QString::number(id);
            else if (a == TMitgliedAufnahme::SchuelerGesperrt)
                gesperrtIDs << id;
            else if (a == TMitgliedAufnahme::GruppeFehlt) {
                // With the group gone no further pupil can be added, so the loop stops here.
                gruppeFehlt = true;
                break;
            }
        }
        // The names of the locked pupils are fetched together after the loop, once the single
        // transactions are finished.
        gesperrt = SchuelerMitKlasse(FDB, gesperrtIDs);
    } catch (const db::Error &e) {
        showDbError(this, e);
        // After another database error the method goes on, reports what was collected and reloads,
        // so the grid shows the members actually stored.
        if (VerbindungVerloren(e))
            return added; // the window keeps what it shows until it can read again
    }
    if (gruppeFehlt) {
        ShowMessageDialog(this, QStringLiteral("Nicht zur Gruppe hinzugef\u00FCgt"),
                          GruppeMitgliedGrund(TMitgliedAufnahme::GruppeFehlt), QStringLiteral("W"));
        // Drops the deleted group from the combo box and returns to the placeholder.
        GruppenlisteLaden(QString());
        return added;
    }
    // Collects both kinds of refusal, so that the user gets one message and not two in a row.
    QStringList nicht;
    if (!gesperrt.isEmpty())
        nicht << QStringLiteral("Diese Sch\u00FCler sind gesperrt und wurden nicht aufgenommen: ") +
                     MsgText(gesperrt.join(QStringLiteral(", ")));
    if (!geloescht.isEmpty())
        nicht << QStringLiteral("Diese Sch\u00FCler wurden inzwischen an einem anderen Arbeitsplatz "
                                "gel\u00F6scht und nicht aufgenommen: ") +
                     geloescht.join(QStringLiteral(", "));
    if (!nicht.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Nicht alle Sch\u00FCler zur Gruppe hinzugef\u00FCgt"),
                          nicht.join(QStringLiteral("<br><br>")), QStringLiteral("W"));
    MitgliederLaden(AktiveGruppeID);
    return added;
}

bool TfrmGruppen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sgMitglieder->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Drag enter and drag move events derive from QDropEvent, so one cast serves both. The
            // proposal is accepted only with an active group and data in the pupils' format.
            auto *e = static_cast<QDropEvent *>(event);
            if (AktiveGruppeID >= 0 && e->mimeData()->hasFormat(QLatin1String(kPupilMimeType)))
                e->acceptProposedAction();
            else
                e->ignore();
            // Consumes the event, since the grid's own drag handling could otherwise overrule the
            // decision just made.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(event);
            QList<int> ids;
            // The data carries one pupil ID per line; blank, non-numeric and non-positive lines
            // are dropped. For example "12", "", "x" and "15" give 12 and 15.
            for (const QByteArray &line : e->mimeData()->data(QLatin1String(kPupilMimeType)).split('\n')) {
                bool ok = false;
                const int id = line.trimmed().toInt(&ok);
                if (ok && id > 0)
                    ids << id;
            }
            dropPupils(ids);
            e->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Opens the group dialog, with -1 for a new group, and then rebuilds the list. After a save the
// group is selected by its ID, as its name may have changed or occur twice; after cancelling, the
// list stands on the placeholder.
void TfrmGruppen::GruppeBearbeiten(int GID)
{
    if (!ZLMayChange())
        return;
    TfrmGruppe_Daten dlg(FDB, this);
    const int id = dlg.Execute(GID);
    GruppenlisteLaden(QString());
    if (id >= 0) {
        // Nothing is found when the group was deleted between saving and reloading; the
        // placeholder then stays selected.
        const int index = cbGruppe->findData(id);
        if (index >= 0) {
            cbGruppe->setCurrentIndex(index);
            // Called directly because setCurrentIndex does not emit activated; this sets
            // AktiveGruppeID and loads the members.
            chooseGroup(index);
        }
    }
}

void TfrmGruppen::NeueGruppe()
{
    GruppeBearbeiten(-1);
}

void TfrmGruppen::GruppeAendern()
{
    if (AktiveGruppeID > 0)
        GruppeBearbeiten(AktiveGruppeID);
}

void TfrmGruppen::GruppeLoeschenAktiv()
{
    // The list is rebuilt only after a successful deletion; otherwise the selection stays.
    if (GruppeLoeschen(FDB, AktiveGruppeID, this))
        GruppenlisteLaden(QString());
}

void TfrmGruppen::MitgliedEntfernen()
{
    const int pid = currentPupilID();
    // Only a membership that was really removed causes a reload.
    if (pid > 0 && GruppeMitgliedDelete(FDB, pid, AktiveGruppeID, this))
        MitgliederLaden(AktiveGruppeID);
}

void TfrmGruppen::Drucken()
{
    // The answers are numbered from 1 in the order of the text: 1 prints the active group, 2
    // prints all groups by passing -1, and anything else cancels.
    switch (ShowChoiceDialog(this, QStringLiteral("Gruppenliste drucken"), QString(),
                             QStringLiteral("Ausgwählte Gruppe|Alle Gruppen|Abbrechen"))) {
    case 1:
        PrintGruppenliste(FDB, AktiveGruppeID, this);
        break;
    case 2:
        PrintGruppenliste(FDB, -1, this);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- group dialog

TfrmGruppe_Daten::TfrmGruppe_Daten(db::Connection &c, QWidget *owner) : QDialog(owner), FDB(c)
{
    setObjectName(QStringLiteral("frmGruppe_Daten"));
    auto *v = new QVBoxLayout(this);
    lbTitel = new QLabel(this);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    QFont f = lbTitel->font();
    f.setBold(true);
    lbTitel->setFont(f);
    v->addWidget(lbTitel);
    v->addWidget(new QLabel(QStringLiteral("Bezeichnung"), this));
    eBezeichnung = new QLineEdit(this);
    eBezeichnung->setObjectName(QStringLiteral("eBezeichnung"));
    eBezeichnung->setMaxLength(255);
    v->addWidget(eBezeichnung);
    v->addWidget(new QLabel(QStringLiteral("Übergeordnete Gruppe"), this));
    cbParent = new QComboBox(this);
    cbParent->setObjectName(QStringLiteral("cbUebergeordneteGruppe"));
    cbParent->setEnabled(false);
    v->addWidget(cbParent);
    v->addWidget(new QLabel(QStringLiteral("Bemerkung"), this));
    eBemerkung = new QPlainTextEdit(this);
    eBemerkung->setObjectName(QStringLiteral("eBemerkung"));
    v->addWidget(eBemerkung, 1);
    v->addLayout(ZLDialogButtons(this, "btSpeichern", QStringLiteral("Speichern"), "btAbbrechen",
                                 QStringLiteral("Abbrechen"), &btSpeichern));
    resize(400, 300);
    // Filling the editors in GruppeLaden also emits textChanged; FLoading keeps that from counting
    // as typing.
    auto changed = [this] {
        if (!FLoading)
            setMDataChanged(true);
    };
    connect(eBezeichnung, &QLineEdit::textChanged, this, changed);
    connect(eBemerkung, &QPlainTextEdit::textChanged, this, changed);
    // Has to come after the buttons are made, because it enables or disables btSpeichern.
    setMDataChanged(false);
}

void TfrmGruppe_Daten::setMDataChanged(bool changed)
{
    FDataChanged = changed;
    // Saving needs both a change and a name that is more than blanks. Every edit comes through
    // here, so deleting the name disables the button again.
    btSpeichern->setEnabled(changed && !eBezeichnung->text().trimmed().isEmpty());
}

// Edits group AGruppeID, or a new one when it is negative, and returns the ID of the saved group
// or -1 when cancelled.
int TfrmGruppe_Daten::Execute(int AGruppeID)
{
    setWindowTitle(ZLProgName());
    FGID = AGruppeID;
    lbTitel->setText(AGruppeID < 0 ? QStringLiteral("Neue Gruppe anlegen") : QStringLiteral("Gruppe ändern"));
    GruppeLaden();
    if (AGruppeID >= 0)
        eBemerkung->setFocus();
    // A refused save opens the dialog again with the typed text still in the editors, until a save
    // succeeds or the user cancels.
    while (true) {
        if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted) {
            AktiveGruppeBZ.clear();
            return -1;
        }
        AktiveGruppeBZ = eBezeichnung->text().trimmed();
        // For a new group FGID has meanwhile been set by the insert in GruppeSpeichern.
        if (GruppeSpeichern())
            return FGID;
    }
}

// Reads the group into the editors and keeps its values in FGeladen, the basis for finding changes
// later. If there is no such row, as for a new group, the editors are left alone and FGeladen ends
// up empty.
void TfrmGruppe_Daten::GruppeLaden()
{
    FLoading = true;
    try {
        db::Rows q =
            FDB.query(QStringLiteral("SELECT ID, Bezeichnung, Bemerkung FROM PGruppen WHERE ID=:ID"),
                      {{QStringLiteral("ID"), FGID}});
        FGeladen.clear();
        if (q.next()) {
            FGID = q.value(0).toInt();
            eBezeichnung->setText(q.value(1).toString());
            eBemerkung->setPlainText(q.value(2).toString());
            FGeladen = {{QStringLiteral("Bezeichnung"), q.value(1)}, {QStringLiteral("Bemerkung"), q.value(2)}};
        }
    } catch (const db::Error &e) {
        showDbError(this, e);
    }
    FLoading = false;
    setMDataChanged(false);
}

// Inserts or updates depending on FGID. False means that Execute shows the dialog again, after a
// message unless the name was empty.
bool TfrmGruppe_Daten::GruppeSpeichern()
{
    const QString name = eBezeichnung->text().trimmed();
    if (name.isEmpty())
        return false;
    // The full set of columns for the insert. The update path uses the smaller set typed, so PTID,
    // KTID and KZ of an existing group are not touched.
    db::Params p = {{QStringLiteral("PTID"), -1},
                    {QStringLiteral("KTID"), -1},
                    {QStringLiteral("KZ"), QString()},
                    {QStringLiteral("Bezeichnung"), name},
                    {QStringLiteral("Bemerkung"), eBemerkung->toPlainText()}};
    try {
        if (FGID > 0) {
            // Only what was changed here, and only while nobody else changed it meanwhile.
            const db::Params typed{{QStringLiteral("Bezeichnung"), name},
                                   {QStringLiteral("Bemerkung"), eBemerkung->toPlainText()}};
            // An empty FGeladen means no row was read for this ID, so the group is treated as
            // missing without attempting a write.
            const TSatzErgebnis e =
                FGeladen.isEmpty() ? TSatzErgebnis{TSatzSchreiben::Fehlt, {}, {}}
                                   : SatzSchreiben(FDB, QStringLiteral("PGruppen"), FGID, FGeladen,
                                                   GeaenderteWerte(FGeladen, typed));
            if (e.status == TSatzSchreiben::Geaendert) {
                SatzKonfliktMelden(this, e);
                const int gid = FGID;
                // Takes the values stored now as the new basis, so a second save is compared with
                // what the other machine wrote. The typed texts are put back afterwards, with
                // FLoading down, so a text that differs from the stored one sets the change flag
                // again.
                GruppeLaden();
                FGID = gid;
                eBezeichnung->setText(name);
                eBemerkung->setPlainText(typed.value(QStringLiteral("Bemerkung")).toString());
                return false;
            }
            if (e.status == TSatzSchreiben::Fehlt) {
                // Deleted meanwhile on another machine: the typed data stays in the dialog,
                // and saving again creates the group anew.
                FGID = -1;
                lbTitel->setText(QStringLiteral("Neue Gruppe anlegen"));
                ShowMessageDialog(this, QStringLiteral("Gruppe nicht mehr vorhanden"),
                                  QStringLiteral("Die Gruppe wurde inzwischen gelöscht; die Änderung wurde nicht "
                                                 "gespeichert.<br><br>Mit \"Speichern\" legen Sie die Gruppe "
                                                 "neu an."),
                                  QStringLiteral("W"));
                return false;
            }
        } else {
            // The ID from the insert makes later saves updates and is what Execute returns.
            FGID =
                int(FDB.insert(QStringLiteral("INSERT INTO PGruppen (PTID, KTID, KZ, Bezeichnung, Bemerkung) "
                                              "VALUES (:PTID, :KTID, :KZ, :Bezeichnung, :Bemerkung)"),
                               p));
        }
    } catch (const db::Error &e) {
        showDbError(this, e);
        return false;
    }
    // Rereads the row, so FGeladen holds the saved values and the change flag is cleared.
    GruppeLaden();
    return true;
}

// ---------------------------------------------------------------- pick a group

TfrmGruppen_Auswahl::TfrmGruppen_Auswahl(db::Connection &c, QWidget *owner) : QDialog(owner), FDB(c)
{
    setObjectName(QStringLiteral("frmGruppen_Auswahl"));
    setWindowTitle(QStringLiteral("Gruppe auswählen"));
    auto *v = new QVBoxLayout(this);
    lbxGruppen = new QListWidget(this);
    lbxGruppen->setObjectName(QStringLiteral("lbxGruppen"));
    v->addWidget(lbxGruppen, 1);
    v->addLayout(ZLDialogButtons(this, "btAuswaehlen", QStringLiteral("Auswählen"), "btAbbrechen",
                                 QStringLiteral("Abbrechen"), &btAuswaehlen));
    // Nothing is selected at first; a click on an entry enables the button.
    btAuswaehlen->setEnabled(false);
    resize(320, 360);
    connect(lbxGruppen, &QListWidget::itemClicked, this,
            [this] { btAuswaehlen->setEnabled(lbxGruppen->currentRow() >= 0); });
    connect(lbxGruppen, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Fills the list and returns the number of entries shown, leaving out unnamed groups. Errors are
// not caught here but in Execute.
int TfrmGruppen_Auswahl::GruppenlisteLaden()
{
    lbxGruppen->clear();
    db::Rows q = FDB.query(QStringLiteral("SELECT ID, Bezeichnung FROM PGruppen ORDER BY ") + FDB.dialect().germanOrder(QStringLiteral("Bezeichnung")) + QStringLiteral(", ID"));
    while (q.next()) {
        if (q.value(1).toString().isEmpty())
            continue;
        auto *item = new QListWidgetItem(q.value(1).toString(), lbxGruppen);
        // The ID travels with the entry, so groups of the same name remain distinct.
        item->setData(Qt::UserRole, q.value(0).toInt());
    }
    return lbxGruppen->count();
}

// Returns the ID of the chosen group. An error while reading, cancelling and accepting without a
// current entry all give -1.
int TfrmGruppen_Auswahl::Execute()
{
    try {
        GruppenlisteLaden();
    } catch (const db::Error &e) {
        showDbError(this, e);
        return -1;
    }
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted || !lbxGruppen->currentItem())
        return -1;
    const int id = lbxGruppen->currentItem()->data(Qt::UserRole).toInt();
    // An ID of 0 is turned into -1, so callers have a single value for "no group".
    return id != 0 ? id : -1;
}
