// The value tables of the configuration controls.
#include "Quillon/config/IniValueTables.h"

// Pairs the values written in the configuration file with the texts that stand for them in the
// lists. The tables carry no length: TableCount walks from the first record until it meets a null
// value, so a table without its ending record would be read past its end. A table's value is what
// gets compared with the file's text, so changing one orphans the settings already saved under it,
// while a display text can change freely.
const IniValueRecord VehicleTypeTable[] = {
    {L"astonmartin", L"Aston Martin Gen 1"},
    {L"astonmartingen2", L"Aston Martin Gen 2"},
    {L"audi", L"Audi MMI2G"},
    {L"audimmi3g", L"Audi MMI3G/3G+"},
    {L"audimmi3g-ext", L"Audi MMI3G/3G+ w/Bose or B&O"},
    {L"bmw", L"BMW"},
    {L"bmwbase", L"BMW E65"},
    {L"freelander", L"Freelander"},
    {L"jaguar", L"Jaguar"},
    {L"lamborghini", L"Lamborghini"},
    {L"landrover", L"Land Rover 6CD/RR Vogue Touch Screen (GEN1)"},
    {L"landrovergen2premium", L"Land Rover Touch Screen (GEN 2)"},
    {L"mb", L"Mercedes NTG 2.0"},
    {L"mbagw", L"Mercedes AGW NTG 2.0"},
    {L"mbntg2008plus", L"Mercedes NTG2.5/4.x"},
    {L"mini", L"Mini"},
    {L"porsche", L"Porsche PCM2.x/CDR23-24"},
    {L"porschepcm3", L"Porsche PCM3.x/CDR30-31"},
    {L"saab", L"Saab"},
    {L"volvo", L"Volvo Gen 1"},
    {L"volvogen2", L"Volvo Gen 2"},
    {L"volvogen2premium", L"Volvo Gen 2 Premium"},
    {nullptr, nullptr},
};

// Holds the same 22 values as VehicleTypeTable in the same order, but with its own texts:
// "bmwbase" reads "BMW E65" there and "BMW (Non-MP3)" here. A vehicle added to one table needs a
// record in the other to keep them matched.
const IniValueRecord VehicleDisplayNameTable[] = {
    {L"astonmartin", L"AstonMartin Gen 1"},
    {L"astonmartingen2", L"AstonMartin Gen 2"},
    {L"audi", L"Audi MMI2G"},
    {L"audimmi3g", L"Audi MMI3G"},
    {L"audimmi3g-ext", L"Audi MMI3G w/Bose or B&O"},
    {L"bmw", L"BMW"},
    {L"bmwbase", L"BMW (Non-MP3)"},
    {L"freelander", L"Freelander"},
    {L"jaguar", L"Jaguar"},
    {L"lamborghini", L"Lamborghini"},
    {L"landrover", L"Land Rover Gen 1"},
    {L"landrovergen2premium", L"Land Rover Gen 2"},
    {L"mb", L"Mercedes Benz NTG 2.0"},
    {L"mbagw", L"Mercedes Benz AGW NTG 2.0"},
    {L"mbntg2008plus", L"Mercedes Benz NTG 2.5/4.0/4.5/4.7"},
    {L"mini", L"Mini"},
    {L"porsche", L"Porsche"},
    {L"porschepcm3", L"Porsche PCM3.x/CDR3x"},
    {L"saab", L"Saab"},
    {L"volvo", L"Volvo Gen 1"},
    {L"volvogen2", L"Volvo Gen 2"},
    {L"volvogen2premium", L"Volvo Gen 2 Premium"},
    {nullptr, nullptr},
};

// The third column holds a value from the vehicle tables: "tau1" and "cph1" are tied to "mb" and
// "alt" to "bmw", while "us" and "ece" have null and so suit every vehicle.
const IniVariantRecord VariantTable[] = {
    {L"us", L"North America", nullptr},
    {L"ece", L"Europe", nullptr},
    {L"tau1", L"North America - old Merc", L"mb"},
    {L"cph1", L"Europe - old Merc", L"mb"},
    {L"alt", L"Alternate coding", L"bmw"},
    {nullptr, nullptr, nullptr},
};

const IniValueRecord BrowsingModeTable[] = {
    {L"first", L"First Playlists"},
    {L"numbered", L"Numbered Playlists"},
    {L"folders", L"Full Folder Browsing"},
    {nullptr, nullptr},
};

// The numbers are kept as text and matched as text, so "4" finds its record but "04" does not.
const IniValueRecord MicrophoneAlgorithmTable[] = {
    {L"4", L"Dual Microphone"},
    {L"5", L"Single Microphone"},
    {nullptr, nullptr},
};
