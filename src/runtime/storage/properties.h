// Property numbers of files, keys, blobs and views.  A property is read (and
// for a few, written) by number, optionally with an index: the field number
// for PropFieldLabel, the component number for PropComponentField, and so on.
#pragma once

namespace rt {

inline constexpr int PropFileLogout = 0x7301;        // instance is inside LOGOUT
inline constexpr int PropBlobCount = 0x7311;
inline constexpr int PropFieldCount = 0x7312;        // file, or view (projected)
inline constexpr int PropName = 0x7316;              // file or key label
inline constexpr int PropFieldLabel = 0x7317;        // index: field number
inline constexpr int PropKeyComponents = 0x731A;
inline constexpr int PropKeyDuplicates = 0x731B;
inline constexpr int PropKeyNoCase = 0x731D;
inline constexpr int PropKeyPrimary = 0x731E;
inline constexpr int PropComponentField = 0x731F;    // key: index component; view: index field
inline constexpr int PropComponentAscending = 0x7320;
inline constexpr int PropViewFileCount = 0x7325;
inline constexpr int PropViewFile = 0x7326;          // index: file number in the view
inline constexpr int PropSqlDriver = 0x7344;
inline constexpr int PropViewFieldFile = 0x734A;     // index: view field number
inline constexpr int PropFileRecord = 0x734B;        // the record buffer as text
inline constexpr int PropFileThreaded = 0x7C95;
inline constexpr int PropBlobChanged = 0x7C96;       // setting it marks a blob changed
inline constexpr int PropViewFilter = 0x7CB8;
inline constexpr int PropBlobValue = 0x7CBF;         // index: -n for blob n
inline constexpr int PropViewOrder = 0x7CE6;

}  // namespace rt
