#include "reportcards/fZeugnisDialoge.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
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
        FResult = 1;
        accept();
    });
    connect(bt0, &QPushButton::clicked, this, [this] {
        FResult = -1;
        reject();
    });
}

int TfrmZeugnisSpeichern::Execute(const QString &aTitel, const QString &aText)
{
    lbTitel->setText(aTitel);
    lbText->setText(aText);
    FResult = -1;
    const int code = ui::Presenter::instance().execDialog(this);
    // A scripted answer may accept without pressing a button.
    if (code == QDialog::Accepted && FResult != 1)
        FResult = 1;
    return code == QDialog::Accepted ? FResult : -1;
}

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
    QSqlQuery q = c.query(QStringLiteral("SELECT ID, Name, Vorname, Klasse FROM Zeugnisse"));
    while (q.next()) {
        const QString name = q.value(1).toString(), vorname = q.value(2).toString();
        QString t = name;
        if (!name.isEmpty() && !vorname.isEmpty())
            t += QStringLiteral(", ");
        t += vorname + QStringLiteral("  ") + q.value(3).toString();
        texte.insert(q.value(0).toInt(), t);
    }
    for (int id : ids)
        dbgZeugnisse->addItem(texte.value(id, QStringLiteral("ZID %1").arg(id)));
}

bool TfrmZeugnisAuswahl::execute(int index)
{
    dbgZeugnisse->setCurrentRow(qBound(0, index, dbgZeugnisse->count() - 1));
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted && dbgZeugnisse->currentRow() >= 0;
}

int TfrmZeugnisAuswahl::Index() const
{
    return dbgZeugnisse->currentRow();
}
