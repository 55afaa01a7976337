/*
 * Answers selection-list queries from rows held in memory, filled through add; both single lookups
 * scan in insertion order, so the earliest matching row wins.
 */
#pragma once
// Selection lists for tests: a fixed table of (list, code, label).

#include "records/ZLAuswahl.h"

#include <QList>
#include <tuple>

class FakeAuswahl : public ZLAuswahlQuelle {
public:
    QList<std::tuple<QString, QString, QString>> rows;

    void add(const QString &liste, const QString &code, const QString &label)
    {
        rows.append({liste, code, label});
    }

    QString bezeichnung(const QString &liste, const QString &code) const override
    {
        for (const auto &[l, c, b] : rows) {
            if (l == liste && c == code)
                return b;
        }
        // An unknown code serves as its own label: with no rows, "X" gives "X".
        return code;
    }
    QString nameFromBezeichnung(const QString &liste, const QString &label) const override
    {
        for (const auto &[l, c, b] : rows) {
            if (l == liste && b == label)
                return c;
        }
        // Unlike the lookup by code, an unknown label is not echoed back but gives a null string.
        return {};
    }
    // Codes come in the order they were added, duplicates included; an unknown list gives an empty
    // result.
    QStringList codes(const QString &liste) const override
    {
        QStringList out;
        for (const auto &[l, c, b] : rows) {
            if (l == liste)
                out << c;
        }
        return out;
    }
};
