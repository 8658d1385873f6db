/*
 * Reads and writes lines whose columns are found by position alone, cutting or padding each value
 * to its field's width so the columns after it do not move.
 */
#include "archives/DataProviderFixed.h"

#include "foundation/StrUtils.h"

namespace vesk {

QString FitToWidth(const QString &text, int width)
{
    // A field without a positive width takes no room. Otherwise, at width 5, "Ann" gains two
    // blanks and "Annabel" becomes "Annab".
    if (width <= 0)
        return {};
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), QLatin1Char(' '));
}

void DataProviderFixed::WriteHeader()
{
    QString line;
    for (const TArchiveField &f : Definition().FieldList)
        line += FitToWidth(f.name, f.width);
    SetLine(line);
    WriteLine();
}

void DataProviderFixed::ParseLine(const QString &text)
{
    const auto &fields = Definition().FieldList;
    TItemList items;
    items.reserve(fields.size());
    for (const TArchiveField &f : fields) {
        // Starts count from 1. On a 13-character line, a field at 11 with width 5 yields the last
        // three characters, and one at 14 yields an empty value but still gets its item, so items
        // stay parallel to the fields.
        const qsizetype from = qsizetype(f.start) - 1;
        QString value;
        if (from >= 0 && from < text.size() && f.width > 0)
            value = TrimItem(text.mid(from, f.width));
        items.push_back({f.name, value});
    }
    m_items = std::move(items);
}

QString DataProviderFixed::BuildLine()
{
    const auto &fields = Definition().FieldList;
    QString line;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const int width = i < fields.size() ? fields[i].width : 0;
        // A line break inside a value would split the record over two lines.
        line += FitToWidth(OneLineText(m_items[i].value), width);
    }
    return line;
}

} // namespace vesk
