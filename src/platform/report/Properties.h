#pragma once
// Properties of pages, bands and objects as name/value texts (the names of the
// template format), for the designer's property table. Setting one goes
// through the template reader, so the same checks apply as to a file.

#include "platform/report/Template.h"

namespace report {

struct Property {
    QString name;
    QString value;
    bool readOnly = false;
};

QList<Property> properties(const Template &context, const Page &page);
QList<Property> properties(const Template &context, const Band &band);
QList<Property> properties(const Template &context, const Object &object);

// An empty value returns the property to its default. False with `error` set
// when the value is not valid; the item is then unchanged.
bool applyProperty(const Template &context, Page &page, const QString &name, const QString &value,
                   QString *error);
bool applyProperty(const Template &context, Band &band, const QString &name, const QString &value,
                   QString *error);
bool applyProperty(const Template &context, Object &object, const QString &name, const QString &value,
                   QString *error);

} // namespace report
