/*
 * Gives names to the numbers by which PostgreSQL identifies its built-in types. These numbers are
 * the same on every server, so they can be compile-time constants, whereas types made by users or
 * extensions get theirs when they are created and have to be looked up. known_builtin_type in
 * pg_type.cpp uses many of them as case labels. A constant added here stays unknown to that
 * function until it gets a case there too.
 */
#pragma once
// The built-in PostgreSQL type OIDs the codec knows by number.
#include <cstdint>

namespace zorva::pgcon::oid {

using Oid = std::uint32_t;

// The server sends and expects exactly these values, so a name may change but a number may not.
inline constexpr Oid kBool = 16;
inline constexpr Oid kBytea = 17;
// The internal one-byte type, not SQL's char(n), which is kBpchar.
inline constexpr Oid kChar = 18;
inline constexpr Oid kName = 19;
inline constexpr Oid kInt8 = 20;
inline constexpr Oid kInt2 = 21;
inline constexpr Oid kInt4 = 23;
inline constexpr Oid kText = 25;
inline constexpr Oid kOid = 26;
inline constexpr Oid kJson = 114;
inline constexpr Oid kFloat4 = 700;
inline constexpr Oid kFloat8 = 701;
inline constexpr Oid kUnknown = 705;
// An array type has a number of its own that cannot be computed from its element: int4 is 23 and
// its array 1007, while uuid is 2950 and its array 2951.
inline constexpr Oid kBoolArray = 1000;
inline constexpr Oid kByteaArray = 1001;
inline constexpr Oid kInt2Array = 1005;
inline constexpr Oid kInt4Array = 1007;
inline constexpr Oid kTextArray = 1009;
inline constexpr Oid kBpcharArray = 1014;
inline constexpr Oid kVarcharArray = 1015;
inline constexpr Oid kInt8Array = 1016;
inline constexpr Oid kFloat4Array = 1021;
inline constexpr Oid kFloat8Array = 1022;
// SQL's char(n), padded with blanks.
inline constexpr Oid kBpchar = 1042;
inline constexpr Oid kVarchar = 1043;
inline constexpr Oid kDate = 1082;
inline constexpr Oid kTime = 1083;
inline constexpr Oid kTimestamp = 1114;
inline constexpr Oid kTimestamptz = 1184;
inline constexpr Oid kInterval = 1186;
inline constexpr Oid kNumericArray = 1231;
inline constexpr Oid kNumeric = 1700;
// The pseudo-type of an anonymous row; the number says nothing about its columns.
inline constexpr Oid kRecord = 2249;
inline constexpr Oid kRecordArray = 2287;
inline constexpr Oid kUuid = 2950;
inline constexpr Oid kUuidArray = 2951;
inline constexpr Oid kJsonb = 3802;
inline constexpr Oid kJsonbArray = 3807;
inline constexpr Oid kInt4Range = 3904;
inline constexpr Oid kNumRange = 3906;
inline constexpr Oid kTsRange = 3908;
inline constexpr Oid kTstzRange = 3910;
inline constexpr Oid kDateRange = 3912;
inline constexpr Oid kInt8Range = 3926;
inline constexpr Oid kInt4Multirange = 4451;
inline constexpr Oid kNumMultirange = 4532;
inline constexpr Oid kTsMultirange = 4533;
inline constexpr Oid kTstzMultirange = 4534;
inline constexpr Oid kDateMultirange = 4535;
inline constexpr Oid kInt8Multirange = 4536;

// The result type of functions that return nothing.
inline constexpr Oid kVoid = 2278;
inline constexpr Oid kTimetz = 1266;
inline constexpr Oid kMoney = 790;
inline constexpr Oid kPoint = 600;
inline constexpr Oid kLseg = 601;
inline constexpr Oid kPath = 602;
inline constexpr Oid kBox = 603;
inline constexpr Oid kPolygon = 604;
inline constexpr Oid kLine = 628;
inline constexpr Oid kCircle = 718;
inline constexpr Oid kInet = 869;
inline constexpr Oid kCidr = 650;
inline constexpr Oid kMacaddr = 829;
inline constexpr Oid kMacaddr8 = 774;
inline constexpr Oid kBit = 1560;
inline constexpr Oid kVarbit = 1562;

// The arrays of the types above and of the ranges and multiranges.
inline constexpr Oid kCharArray = 1002;
inline constexpr Oid kNameArray = 1003;
inline constexpr Oid kOidArray = 1028;
inline constexpr Oid kJsonArray = 199;
inline constexpr Oid kDateArray = 1182;
inline constexpr Oid kTimeArray = 1183;
inline constexpr Oid kTimestampArray = 1115;
inline constexpr Oid kTimestamptzArray = 1185;
inline constexpr Oid kIntervalArray = 1187;
inline constexpr Oid kTimetzArray = 1270;
inline constexpr Oid kMoneyArray = 791;
inline constexpr Oid kPointArray = 1017;
inline constexpr Oid kLsegArray = 1018;
inline constexpr Oid kPathArray = 1019;
inline constexpr Oid kBoxArray = 1020;
inline constexpr Oid kPolygonArray = 1027;
inline constexpr Oid kLineArray = 629;
inline constexpr Oid kCircleArray = 719;
inline constexpr Oid kInetArray = 1041;
inline constexpr Oid kCidrArray = 651;
inline constexpr Oid kMacaddrArray = 1040;
inline constexpr Oid kMacaddr8Array = 775;
inline constexpr Oid kBitArray = 1561;
inline constexpr Oid kVarbitArray = 1563;
// For ranges the array is the range's number plus one, as in 3904 and 3905; the multiranges below
// do not follow this.
inline constexpr Oid kInt4RangeArray = 3905;
inline constexpr Oid kNumRangeArray = 3907;
inline constexpr Oid kTsRangeArray = 3909;
inline constexpr Oid kTstzRangeArray = 3911;
inline constexpr Oid kDateRangeArray = 3913;
inline constexpr Oid kInt8RangeArray = 3927;
// This run has gaps, 6153 being followed by 6155 and 6157, so do not fill in numbers by counting
// on.
inline constexpr Oid kInt4MultirangeArray = 6150;
inline constexpr Oid kNumMultirangeArray = 6151;
inline constexpr Oid kTsMultirangeArray = 6152;
inline constexpr Oid kTstzMultirangeArray = 6153;
inline constexpr Oid kDateMultirangeArray = 6155;
inline constexpr Oid kInt8MultirangeArray = 6157;

}  // namespace zorva::pgcon::oid
