/*
 * Lets an administrator give a school subject a new short code and carries the change into the
 * grade collection. Execute checks the password, then Vorbereiten fills the list and selects the
 * subject passed in. btExecuteClick reads the stored code by the row's ID, asks, and hands old and
 * new code to the repository. Each list row pairs a display text with the subject's ID, and the ID
 * still finds the subject once its code has changed.
 */
#include "grades/fFachUmbenennen.h"

#include "grades/ZLNotensammlung.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "records/ZLFaecher.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFachUmbenennen::TfrmFachUmbenennen(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmFachUmbenennen"));
    setWindowTitle(ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Fach umbenennen"), QStringLiteral("lbTitel"), 1.3, this));
    auto *form = new QFormLayout;
    cbFeldname = new QComboBox(this);
    cbFeldname->setObjectName(QStringLiteral("cbFeldname"));
    eData = new QLineEdit(this);
    eData->setObjectName(QStringLiteral("eData"));
    eData->setMaxLength(25);
    form->addRow(QStringLiteral("Fach (Kürzel)"), cbFeldname);
    form->addRow(QStringLiteral("Neuer Name (Kürzel)"), eData);
    haupt->addLayout(form);
    auto *hinweis = new QLabel(QStringLiteral("Zeugnisformulare und Vorlagen behalten ihre Feldnamen; Einträge mit dem "
                                              "neuen Kürzel finden dort nur Felder, die so heißen."),
                               this);
    hinweis->setObjectName(QStringLiteral("lbHinweis"));
    hinweis->setWordWrap(true);
    haupt->addWidget(hinweis);
    btExecute = new QPushButton(QStringLiteral(" Ausführen"), this);
    btExecute->setObjectName(QStringLiteral("btExecute"));
    btClose = new QPushButton(QStringLiteral(" Schließen"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    ZLButtonRow(haupt, {btExecute, btClose});
    // activated fires for the user's choice only, not for setCurrentIndex, so code that selects a
    // row has to call enabling() itself.
    connect(cbFeldname, &QComboBox::activated, this, [this] {
        enabling();
        eData->setFocus();
    });
    connect(eData, &QLineEdit::textChanged, this, &TfrmFachUmbenennen::enabling);
    connect(btExecute, &QPushButton::clicked, this, [this] { btExecuteClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    // With autoDefault left on, a focused btClose would take over the Enter key from btExecute.
    btClose->setAutoDefault(false);
    btExecute->setDefault(true);
    resize(460, 220);
}

// False without a program object or when the administrator check fails; the list isn't read then.
// A rename doesn't close the window, so several subjects can be renamed in one go.
bool TfrmFachUmbenennen::Execute(const QString &aFachKZ)
{
    // Renaming changes every year's entries: the administrator's business.
    if (!gProg || !gProg->CheckPWAdmin())
        return false;
    Vorbereiten(aFachKZ);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmFachUmbenennen::Vorbereiten(const QString &aFachKZ)
{
    fillFaecher();
    if (!aFachKZ.isEmpty()) {
        for (int i = 0; i < cbFeldname->count(); ++i) {
            // The row text is cut back to the bare code before comparing: "Ma = Mathematik" and
            // "Ma [x]" both give "Ma". Without a match the first row stays selected.
            if (cbFeldname->itemText(i).section(QStringLiteral(" = "), 0, 0).section(QStringLiteral(" ["), 0, 0) == aFachKZ)
                cbFeldname->setCurrentIndex(i);
        }
    }
    enabling();
}

void TfrmFachUmbenennen::fillFaecher()
{
    cbFeldname->clear();
    QList<TFachEintrag> liste;
    if (!FillFaecherListe(FDB, liste, QString())) {
        // An empty subject table is no error; a failed read has been reported.
        cbFeldname->addItem(QString(), -1);
        // The blank row leaves currentText empty, so enabling() keeps btExecute off.
        return;
    }
    for (const TFachEintrag &e : std::as_const(liste))
        cbFeldname->addItem(e.Text, e.ID);
}

void TfrmFachUmbenennen::enabling()
{
    btExecute->setEnabled(!cbFeldname->currentText().isEmpty() && !eData->text().trimmed().isEmpty());
}

// Returns the number of entries changed, or -1 when refused, cancelled or failed. 0 is a success:
// the subject was renamed but no entry used it.
int TfrmFachUmbenennen::btExecuteClick()
{
    if (gProg && gProg->ReadOnly) {
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return -1;
    }
    const int id = cbFeldname->currentData().toInt();
    QString alt;
    try {
        alt = FDB.scalar(QStringLiteral("SELECT Name FROM Faecher WHERE ID = :FachID"), {{QStringLiteral("FachID"), id}})
                  .toString();
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fach umbenennen"), MsgText(e.message()), QStringLiteral("W"));
        return -1;
    }
    // The code as the grid and the imports will write it: without blanks around it.
    const QString neu = eData->text().trimmed();
    if (alt.isEmpty())
        return -1;
    gMessageText = QStringLiteral("Alter Name:  <b>") + MsgText(alt) + QStringLiteral("</b><br>") +
                   QStringLiteral("Neuer Name:  <b>") + MsgText(neu) + QStringLiteral("</b>");
    if (ShowQuestionDialog(this, QStringLiteral("Fach umbenennen"), gMessageText, QStringLiteral("Fach umbenennen"),
                           QStringLiteral("Abbrechen")) != 1)
        return -1;
    // Both buttons stay off while the rename runs. db::Error is caught below so that the cursor is
    // restored and btClose enabled again on failure too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btExecute->setEnabled(false);
    btClose->setEnabled(false);
    std::optional<int> zeilen;
    QString fehler, spaeter;
    try {
        TNotensammlungRepository repo(FDB);
        zeilen = repo.renameFach(alt, neu, &fehler, &spaeter);
    } catch (const db::Error &e) {
        fehler = QStringLiteral("Es wurde nichts geändert.<br><br>") + MsgText(e.message());
    }
    QApplication::restoreOverrideCursor();
    btClose->setEnabled(true);
    // Tests whether there is a result, not its value, so 0 rows still counts as renamed. A refusal
    // by the repository and a thrown error both end here with their reason in fehler.
    if (!zeilen) {
        enabling();
        ShowMessageDialog(this, QStringLiteral("Fach nicht umbenannt"), fehler, QStringLiteral("W"), QStringLiteral("signal"));
        return -1;
    }
    // The row texts contain the old code, so the list is read again and the same subject found by
    // its ID.
    fillFaecher();
    for (int i = 0; i < cbFeldname->count(); ++i) {
        if (cbFeldname->itemData(i).toInt() == id)
            cbFeldname->setCurrentIndex(i);
    }
    eData->clear();
    enabling();
    // One row gives "1 Eintrag ... steht", while 0 or 7 take the plural. spaeter is an additional
    // notice from a successful rename, appended as it comes, without MsgText.
    ShowMessageDialog(this, QStringLiteral("Fach umbenannt"),
                      QStringLiteral("Der Fachname wurde geändert.<br><br>") +
                          (*zeilen == 1 ? QStringLiteral("1 Eintrag der Notensammlung steht")
                                        : QStringLiteral("%1 Einträge der Notensammlung stehen").arg(*zeilen)) +
                          QStringLiteral(" jetzt unter <b>%1</b>.").arg(MsgText(neu)) +
                          (spaeter.isEmpty() ? QString() : QStringLiteral("<br><br>") + spaeter),
                      QStringLiteral("I"), QStringLiteral("signal"));
    return *zeilen;
}
