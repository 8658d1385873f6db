#include "archives/DataProviderDelimited.h"

#include "foundation/StrUtils.h"

namespace vesk {

void DataProviderDelimited::WriteHeader()
{
    QStringList names;
    for (const TArchiveField &f : Definition().FieldList)
        names << f.name;
    SetLine(names.join(Definition().Delimiter));
    WriteLine();
}

void DataProviderDelimited::ParseLine(const QString &text)
{
    const auto &fields = Definition().FieldList;
    const int count = qMin(ParseFieldsPlain(text, Definition().Delimiter), MaxDelimitedValues);
    TItemList items;
    items.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const int n = int(i) + 1;
        items.push_back({fields[i].name, n <= count ? TrimItem(Fields[n]) : QString()});
    }
    m_items = std::move(items);
}

QString DataProviderDelimited::BuildLine()
{
    const QChar delimiter = Definition().Delimiter;
    QString line;
    bool first = true;
    for (const ItemRecord &item : m_items) {
        if (!first)
            line += delimiter;
        first = false;
        // A line break inside a value would split the record over two lines.
        int breaks = 0;
        QString value = TrimItem(OneLineText(item.value, &breaks));
        m_replacedDelimiters += breaks;
        // A delimiter inside a value would shift every later column on
        // reading; the format has no quoting, so it becomes a blank.
        if (const qsizetype n = value.count(delimiter); n > 0) {
            m_replacedDelimiters += int(n);
            value.replace(delimiter, QLatin1Char(' '));
        }
        line += value;
    }
    return line;
}

} // namespace vesk
