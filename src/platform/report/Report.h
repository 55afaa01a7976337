#pragma once
// A report: a template, the data sources it iterates, the values the program
// answers, and the pages it prepares.
//
//   report::Report r;
//   r.loadTemplate(file)            // or loadTemplateData(bytes, name)
//   r.addDataSource(&source);       // name = the master band's dataSource
//   r.setResolver(...);             // answers [expression] names first
//   r.setVariable("NotenstufenFarbe", true);
//   r.prepare();                    // or prepare(Report::Append), once per class
//   report::exportPdf(r.prepared(), path, options);

#include "platform/report/Prepared.h"
#include "platform/report/Template.h"

#include <QHash>
#include <QImage>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/report/Fwd.h"

namespace report {

class Report {
public:
    // Answers the raw text inside [ ]; `value` holds the engine's own value
    // (report variable or column) when it has one. Returns false for "no value".
    using Resolver = std::function<bool(const QString &expression, QVariant &value)>;
    // Called each time a master row becomes current (the program loads its records there).
    using RowHook = std::function<void(DataSource &source, int row)>;

    enum PrepareMode { ClearPages, Append };

    Report();
    ~Report();

    bool loadTemplate(const QString &fileName);
    bool loadTemplateData(const QByteArray &data, const QString &displayName);
    void setTemplate(const Template &t);
    Template &templ() { return m_template; }
    const Template &templ() const { return m_template; }

    // Data sources are not owned; a master band iterates the one named by its dataSource.
    void addDataSource(DataSource *source);
    void removeDataSources();
    DataSource *dataSource(const QString &name) const;
    // Binds a master band to a data source (the band's dataSource becomes its name).
    bool bindBand(const QString &bandName, DataSource *source);

    void setResolver(Resolver resolver) { m_resolver = std::move(resolver); }
    void setRowHook(RowHook hook) { m_rowHook = std::move(hook); }

    // Report variables (over the template's own defaults).
    void clearVariables() { m_variables.clear(); }
    void setVariable(const QString &name, const QVariant &value);
    QVariant variable(const QString &name) const;

    // A picture the program sets by object name; it wins over the template's.
    void setPicture(const QString &objectName, const QImage &image);

    // Prepares the pages. ClearPages starts afresh; Append adds this run's
    // pages to those prepared before (page numbers and totals count per run).
    bool prepare(PrepareMode mode = ClearPages);
    const PreparedReport &prepared() const { return m_prepared; }
    PreparedReport &prepared() { return m_prepared; }

    QString errorString() const { return m_error; }

    // Looks a name up as an [expression] would (resolver, variables, sums, columns).
    bool value(const QString &name, QVariant *out) const;

    static QString formatValue(const QVariant &value);
    static double toNumber(const QVariant &value, bool *ok = nullptr);

private:
    friend class Preparation;
    bool engineValue(const QString &name, QVariant *out, int depth) const;
    bool lookup(const QString &name, QVariant *out, int depth) const;

    Template m_template;
    QList<DataSource *> m_sources;
    Resolver m_resolver;
    RowHook m_rowHook;
    QHash<QString, QVariant> m_variables; // keys lower case
    QHash<QString, QImage> m_pictures;    // keys lower case
    QHash<QString, double> m_sums;        // keys lower case, while preparing
    DataSource *m_current = nullptr;      // master source while preparing
    PreparedReport m_prepared;
    QString m_error;
};

} // namespace report
