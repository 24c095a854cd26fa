// The value tables of the configuration controls: INI values and the texts the lists show.
#pragma once

// Each table ends with a record of null pointers. Values compare exactly (case-sensitive).
struct IniValueRecord
{
    const wchar_t* value;
    const wchar_t* text;
};

struct IniVariantRecord
{
    const wchar_t* value;
    const wchar_t* text;
    const wchar_t* vehicleFilter; // null: offered for every vehicle
};

extern const IniValueRecord VehicleTypeTable[];
extern const IniValueRecord VehicleDisplayNameTable[];
extern const IniVariantRecord VariantTable[];
extern const IniValueRecord BrowsingModeTable[];
extern const IniValueRecord MicrophoneAlgorithmTable[];

// The number of records before the ending one.
template <class Record>
int TableCount(const Record* table)
{
    int count = 0;
    while (table[count].value != nullptr) {
        ++count;
    }
    return count;
}
