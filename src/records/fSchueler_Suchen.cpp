/*
 * Finds one pupil in the table Schueler while the user types and hands the ID back to the caller.
 * Each edit of the text runs DoSearch, which drops the previous choice, queries the database and
 * fills FModel, FIDs and FInfo row by row. These three run in step, so one row number addresses
 * the shown entry, the ID and the label texts. TakeSelection turns such a row into FAuswahlID and
 * is the step that enables OK; execute returns that ID only if the dialog was accepted.
 */
#include "records/fSchueler_Suchen.h"

#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "records/ZLAenderung.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TfrmSchuelerSuchen::TfrmSchuelerSuchen(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmSchuelerSuchen"));
    setWindowTitle(QStringLiteral(" Suchen [F7]"));
    auto *v = new QVBoxLayout(this);
    lbTitel = ZLTitleLabel(QString(), QStringLiteral("lbTitel"), 1.3, this);
    lbHinweis = new QLabel(this);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));
    v->addWidget(lbTitel);
    v->addWidget(lbHinweis);
    auto *h = new QHBoxLayout;
    eSuche = new QLineEdit(this);
    eSuche->setObjectName(QStringLiteral("eSuche"));
    eSuche->setMaxLength(100);
    btVorname = new QPushButton(QStringLiteral("N"), this);
    btVorname->setObjectName(QStringLiteral("btVorname"));
    btVorname->setToolTip(QStringLiteral("Nach Namen (N) oder Vornamen (VN) suchen"));
    btVorname->setFixedWidth(40);
    h->addWidget(eSuche, 1);
    h->addWidget(btVorname);
    v->addLayout(h);
    FModel = new QStandardItemModel(0, 1, this);
    FModel->setHorizontalHeaderLabels({QStringLiteral("Eintrag")});
    dgBenutzer = new QTableView(this);
    dgBenutzer->setObjectName(QStringLiteral("dgBenutzer"));
    dgBenutzer->setToolTip(QStringLiteral("Schüler durch Anklicken auswählen"));
    dgBenutzer->setModel(FModel);
    dgBenutzer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgBenutzer->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgBenutzer->setSelectionMode(QAbstractItemView::SingleSelection);
    dgBenutzer->horizontalHeader()->setStretchLastSection(true);
    dgBenutzer->verticalHeader()->hide();
    dgBenutzer->hide();
    v->addWidget(dgBenutzer, 1);
    lbAuswahlSID = new QLabel(this);
    lbAuswahlSID->setObjectName(QStringLiteral("lbAuswahlSID"));
    lbAuswahlSID->setTextFormat(Qt::PlainText);
    lbAuswahlName = new QLabel(this);
    lbAuswahlName->setObjectName(QStringLiteral("lbAuswahlName"));
    lbAuswahlName->setTextFormat(Qt::PlainText);
    v->addWidget(lbAuswahlSID);
    v->addWidget(lbAuswahlName);
    v->addLayout(ZLDialogButtons(this, "btOK", QStringLiteral("&OK"), "btAbbrechen",
                                 QStringLiteral("Abbrechen"), &btOK));
    resize(380, 420);

    connect(eSuche, &QLineEdit::textEdited, this, &TfrmSchuelerSuchen::DoSearch);
    connect(btVorname, &QPushButton::clicked, this, &TfrmSchuelerSuchen::ToggleMode);
    connect(dgBenutzer, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { TakeSelection(i.row()); });
    connect(dgBenutzer, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        TakeSelection(i.row());
        // TakeSelection sets FAuswahlID to -1 when it refuses a row, so a double click closes the
        // window only with a pupil chosen.
        if (FAuswahlID >= 0)
            accept();
    });
    eSuche->installEventFilter(this);
}

int TfrmSchuelerSuchen::Execute(QWidget *parent)
{
    // Without an open connection the result is -1, the same value as for a cancelled search.
    if (!dmData || !dmData->Connection())
        return -1;
    TfrmSchuelerSuchen w(dmData->DB(), parent);
    return w.execute();
}

int TfrmSchuelerSuchen::execute()
{
    eSuche->clear();
    FAuswahlID = -1;
    lbAuswahlSID->clear();
    lbAuswahlName->clear();
    btOK->setEnabled(false);
    const bool kita = gProg && gProg->PCode.contains(QLatin1String("KITA"), Qt::CaseInsensitive);
    lbTitel->setText(kita ? QStringLiteral("Kind suchen") : QStringLiteral("Schüler suchen"));
    lbHinweis->setText(kita ? QStringLiteral("Namen oder Nr. eingeben")
                            : QStringLiteral("Namen oder Schüler-Nr. (SNR) eingeben"));
    eSuche->setFocus();
    const int result = ui::Presenter::instance().execDialog(this);
    return result == QDialog::Accepted ? FAuswahlID : -1;
}

QString TfrmSchuelerSuchen::mode() const
{
    return btVorname->text();
}

void TfrmSchuelerSuchen::ToggleMode()
{
    // The caption of btVorname is the search mode itself: "N" searches by Name, "VN" by Vorname.
    // mode() reads it back, so a changed caption needs the comparisons here and in DoSearch
    // changed too. The search is repeated at the end because the same text finds other pupils in
    // the other mode.
    const bool vn = mode() == QLatin1String("N");
    btVorname->setText(vn ? QStringLiteral("VN") : QStringLiteral("N"));
    lbHinweis->setText(vn ? QStringLiteral("Vornamen oder Schüler-Nr. (SNR) eingeben.")
                          : QStringLiteral("Namen oder Schüler-Nr. (SNR) eingeben."));
    eSuche->setFocus();
    DoSearch();
}

QStringList TfrmSchuelerSuchen::entries() const
{
    QStringList list;
    for (int r = 0; r < FModel->rowCount(); ++r)
        list << FModel->item(r)->text();
    return list;
}

void TfrmSchuelerSuchen::DoSearch()
{
    const QString text = eSuche->text().trimmed();
    bool isNumber = false;
    // Text that is a whole number from 0 up searches by SNR, and the mode then affects only the
    // order and form of the entries. "123" gives SNR = 123; "12a" and "-5" leave the number branch
    // and are searched as a name.
    int number = text.toInt(&isNumber);
    if (!isNumber)
        number = -1;
    // The old choice goes before the query runs. An empty text, an error or a search without hits
    // then cannot leave an earlier pupil behind an enabled OK button.
    FAuswahlID = -1;
    lbAuswahlSID->clear();
    lbAuswahlName->clear();
    btOK->setEnabled(false);
    dgBenutzer->hide();
    FModel->removeRows(0, FModel->rowCount());
    FIDs.clear();
    FInfo.clear();
    if (text.isEmpty())
        return;
    const bool vn = mode() == QLatin1String("VN");
    QString sql = QStringLiteral("SELECT ID, SNR, Name, Vorname, Klasse FROM Schueler WHERE ");
    db::Params p;
    if (number >= 0) {
        sql += QStringLiteral("SNR = :SNR");
        p.insert(QStringLiteral("SNR"), number);
    } else {
        // What the user typed is text: "%", "_" and a backslash find themselves.
        sql += (vn ? QStringLiteral("LOWER(Vorname) LIKE LOWER(:SuchName)")
                   : QStringLiteral("LOWER(Name) LIKE LOWER(:SuchName)")) +
               db::Dialect::likeEscape();
        // The percent sign is added after the typed text was turned into a literal, so it is the
        // only wildcard: "Mei" finds names that begin with "Mei", in either case of letters, but
        // none that merely contain it.
        p.insert(QStringLiteral("SuchName"), db::Dialect::likeLiteral(text) + QLatin1Char('%'));
    }
    const db::Dialect &d = FDB.dialect();
    const QString nameOrder = d.germanOrder(QStringLiteral("Name")),
                  vornameOrder = d.germanOrder(QStringLiteral("Vorname"));
    sql += QStringLiteral(" ORDER BY ") + (vn ? vornameOrder + QStringLiteral(", ") + nameOrder
                                              : nameOrder + QStringLiteral(", ") + vornameOrder);
    try {
        db::Rows q = FDB.query(sql, p);
        while (q.next()) {
            const QString name = q.value(2).toString(), vorname = q.value(3).toString(),
                          klasse = q.value(4).toString();
            const QString entry = vn ? vorname + QLatin1Char(' ') + name + QLatin1Char(' ') + klasse
                                     : name + QStringLiteral(", ") + vorname + QLatin1Char(' ') + klasse;
            FModel->appendRow(new QStandardItem(entry.trimmed()));
            // One ID and one FInfo pair are added for each model row. Skipping a row in just one
            // of the lists would make a click choose the wrong pupil.
            FIDs << q.value(0).toInt();
            const int snr = q.value(1).toInt();
            FInfo.append({snr > 0 ? QString::number(snr) : QString(),
                          name + QStringLiteral(", ") + vorname + QStringLiteral("  ") + klasse});
        }
    } catch (const db::Error &e) {
        ShowPlainMessage(e.message());
        return;
    }
    // The first hit is chosen at once, so Return or OK can follow the typing directly. With no
    // hits FIDs is empty, and TakeSelection keeps the table hidden and OK disabled.
    TakeSelection(0);
}

// Makes a row the current choice, or clears the choice when there are no hits, the search text is
// blank or the row is out of range. The callers therefore pass row numbers unchecked.
void TfrmSchuelerSuchen::TakeSelection(int row)
{
    if (FIDs.isEmpty() || eSuche->text().trimmed().isEmpty() || row < 0 || row >= FIDs.size()) {
        FAuswahlID = -1;
        lbAuswahlSID->clear();
        lbAuswahlName->clear();
        btOK->setEnabled(false);
        return;
    }
    dgBenutzer->show();
    dgBenutzer->selectRow(row);
    FAuswahlID = FIDs.at(row);
    lbAuswahlSID->setText(QStringLiteral("SNR ") + FInfo.at(row).first);
    lbAuswahlName->setText(FInfo.at(row).second);
    btOK->setEnabled(true);
    ui::Presenter::instance().signal(QString());
}

bool TfrmSchuelerSuchen::eventFilter(QObject *watched, QEvent *event)
{
    // Watches the keys of the search field only. Return takes the table's current row, or row 0
    // without one, and is consumed, so it confirms the choice but does not close the dialog.
    if (watched == eSuche && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!eSuche->text().trimmed().isEmpty()) {
                const QModelIndex i = dgBenutzer->currentIndex();
                TakeSelection(i.isValid() ? i.row() : 0);
            }
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            // The first arrow key, left and right included, moves the focus into the visible
            // table. Without hits the table is hidden and the key keeps its normal effect in the
            // text.
            if (dgBenutzer->isVisible()) {
                dgBenutzer->setFocus();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
