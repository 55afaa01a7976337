// Finding and pressing controls by name, as the walkthrough tests drive the program.
#pragma once

#include "exchange/fDatenaustausch.h"
#include "support/PgTestServer.h"
#include "support/ScriptedPresenter.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QObject>
#include <QWidget>
#include <functional>
#include <optional>

namespace walkthrough {

template <class T> T *child(QObject *parent, const char *name)
{
    T *c = parent->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("missing %s", name);
    return c;
}

// Presses a button or triggers an action of the window; false when it is disabled or missing.
inline bool activate(QWidget &w, const char *name)
{
    if (auto *b = w.findChild<QAbstractButton *>(QLatin1String(name))) {
        if (!b->isEnabled())
            return false;
        b->click();
        return true;
    }
    if (auto *a = w.findChild<QAction *>(QLatin1String(name))) {
        if (!a->isEnabled())
            return false;
        a->trigger();
        return true;
    }
    qWarning("missing control %s", name);
    return false;
}

// Picks an entry as the user does (the main window reacts to "activated").
inline void choose(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    if (i < 0)
        qWarning("no entry %s", qPrintable(text));
    box->setCurrentIndex(i);
    Q_EMIT box->activated(i);
}

// Logs what the program showed since the last clear, to read when a step goes wrong.
inline void dump()
{
    for (const kvtest::Shown &s : kvtest::presenter().shown())
        qInfo() << s.kind << s.objectName << s.title << s.instruction << s.content.left(200);
}

// Answers "Schule auswählen" by choosing a local school by name.
inline void answerSchoolChoice(const QString &name, const std::function<int(const QString &)> &fail)
{
    kvtest::presenter().answerDialog([name, fail](QDialog *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("lvDBLokal"));
        const auto found = list->findItems(name, Qt::MatchExactly);
        if (found.isEmpty())
            return fail(QStringLiteral("Schule nicht in der Auswahl: ") + name);
        list->setCurrentItem(found.first());
        return int(QDialog::Accepted);
    });
}

// Fills in the data-exchange window to pass a class's data on, encrypted with a password
// typed twice, and writes the file; the empty text when it was written, else what went wrong.
inline QString writeExchangeFile(QDialog *d, const QString &file, const QString &klasse, const QString &creator)
{
    auto *x = qobject_cast<TfrmDatenaustausch *>(d);
    if (!x)
        return QStringLiteral("exchange window expected, got ") + d->objectName();
    x->cbSchuelerKlasse->setCurrentText(klasse);
    x->ePasswort->setText(QStringLiteral("Austausch-7"));
    x->ePasswortWiederholung->setText(QStringLiteral("Austausch-7"));
    x->eErstellername->setText(creator);
    kvtest::presenter().answerFile(file);
    if (!x->btSaveClick())
        return QStringLiteral("exchange file not written");
    if (!x->eMessage->toPlainText().contains(QStringLiteral("Schülerdaten gespeichert")))
        return QStringLiteral("exchange log: ") + x->eMessage->toPlainText();
    return QString();
}

// The empty database of the postgres row of an engine-rows test; none in the sqlite row.
inline std::optional<kvtest::PgTestDatabase> serverDatabaseOfRow()
{
    if (!kvtest::serverRow())
        return std::nullopt;
    return std::optional<kvtest::PgTestDatabase>(std::in_place);
}

// Answers "Schule auswählen" as a user opening the school on the database server does:
// the network databases shown (the list's menu) when hidden, "Netzwerk", "OK", then
// the server login typed in and saved. `fail` records what went wrong.
inline void answerServerChoice(const db::ServerLogin &login, const std::function<int(const QString &)> &fail)
{
    kvtest::presenter().answerDialog([fail](QDialog *d) {
        auto *netzwerk = d->findChild<QAbstractButton *>(QStringLiteral("btNetzwerk"));
        if (!netzwerk->isVisibleTo(d)) {
            auto *toggle = d->findChild<QAction *>(QStringLiteral("pmnuNetzwerkAnzeigen"));
            if (!toggle)
                return fail(QStringLiteral("Menü \"Netzwerkdatenbanken anzeigen\" fehlt"));
            toggle->trigger();
        }
        if (!netzwerk->isVisibleTo(d))
            return fail(QStringLiteral("Netzwerk nicht angeboten"));
        netzwerk->click();
        d->findChild<QAbstractButton *>(QStringLiteral("btOKNetzwerk"))->click();
        return d->result();
    });
    kvtest::presenter().answerDialog([login, fail](QDialog *d) {
        if (d->objectName() != QLatin1String("frmZLDBServerLoginDaten"))
            return fail(QStringLiteral("Serveranmeldung erwartet, gezeigt: ") + d->objectName());
        auto set = [d](const char *name, const QString &text) {
            d->findChild<QLineEdit *>(QLatin1String(name))->setText(text);
        };
        set("eServer", login.host);
        set("ePort", QString::number(login.port));
        set("eDatenbank", login.database);
        set("eBenutzer", login.user);
        set("ePasswort", login.password);
        // A new server login proposes the checked certificate: the school gives the
        // certificate file it got with the server.
        if (d->findChild<QComboBox *>(QStringLiteral("cbSSLModus"))->currentData().toString() !=
            QLatin1String("verify-full"))
            return fail(QStringLiteral("Serverzertifikat prüfen nicht vorgeschlagen"));
        set("eZertifikat", login.sslRootCert);
        d->findChild<QAbstractButton *>(QStringLiteral("btSpeichern"))->click();
        return d->result();
    });
}

} // namespace walkthrough

// Nothing asked without an answer, no answer left over; then a clean record.
#define settle()                                                                                   \
    do {                                                                                           \
        QVERIFY2(kvtest::presenter().problems().isEmpty(),                                         \
                 qPrintable(kvtest::presenter().problems().join(QLatin1Char('\n'))));              \
        kvtest::presenter().clear();                                                               \
    } while (false)
