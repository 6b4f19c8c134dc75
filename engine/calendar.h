// The names of the months and the weekdays, as the mail envelopes, the time
// stamps and the report write them, in one place for every reader and writer
// of dates (and for the benchmark in-boxes).
#pragma once

// "Jan" .. "Dec", then null. Index 0 = January.
inline constexpr const char* MONTH_ABBREVS[13] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                                  "Aug", "Sep", "Oct", "Nov", "Dec", nullptr};

// "Sun" .. "Sat". Index 0 = Sunday.
inline constexpr const char* WEEKDAY_ABBREVS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The month names of the report's dates: index 1-12, 13 = "WRONG" for a
// month out of range.
inline constexpr const char* MONTH_NAMES[14] = {"",       "January",   "February", "March",    "April",
                                                "May",    "June",      "July",     "August",   "September",
                                                "October", "November", "December", "WRONG"};
