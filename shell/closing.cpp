// The monthly closing: its cut-off, what it purges, and the screen DXO350.
#include "shell/closing.h"

#include "platform/text/date.h"

namespace rv {

std::string closingCutoff(const std::string& today) {
    const auto d = parseDate(today);
    if (!d) return kBlankDate;
    const Ymd back = addDays(*d, -60);
    return formatDate(Ymd{back.year, back.month, 1});
}

std::optional<std::string> closingDate(const std::string& typed, const std::string& today) {
    if (!isValidDate(typed)) return std::nullopt;
    const std::string latest = closingCutoff(today);
    return dateToKey(typed) > dateToKey(latest) ? latest : typed;
}

const ClosingBook& receivablesBook() {
    static const ClosingBook b{"COMREC", "R", "(REC)"};
    return b;
}

const ClosingBook& payablesBook() {
    static const ClosingBook b{"COMDXO", "P", "(DXO)"};
    return b;
}

PurgeVerdict purgeVerdict(const ClosingBook& book, const std::string& sit, const std::string& dat,
                          const std::string& cutoffKey) {
    if (sit != book.settled) return PurgeVerdict::Keep;
    // A blank or impossible date is no date before the cut-off: such an
    // entry is kept, whatever its age, and told.
    if (!isValidDate(dat)) return PurgeVerdict::KeepUnreadable;
    return dateToKey(dat) < cutoffKey ? PurgeVerdict::Purge : PurgeVerdict::Keep;
}

}  // namespace rv
