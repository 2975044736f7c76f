/*
 * Maps between two-letter country codes, QLocale countries and display names. COUNTRY_ROWS is the
 * single source: buildValidCountries copies its countries and codes into VALID_COUNTRIES behind a
 * leading AnyCountry row, while the English names stay private to this code. Lookups by code go
 * through rowOfCode and lookups by country scan a table directly. Nothing fails loudly: an unknown
 * code ends as AnyCountry or "Other", and an unknown country as a null code or QLocale's own name.
 * Both tables are filled during static initialisation and are only read afterwards.
 */
#include "model/values/Countries.h"

#include <QCoreApplication>
#include <QObject>

namespace {

// One source row, tying a country to its code and its translatable name. It is kept apart from the
// public ValidCountry because the name is needed only by getTranslatedCountryName; callers that
// walk VALID_COUNTRIES see just the country and the code. The rows are brace-initialised by
// position, so reordering these fields means reordering every row of the table.
struct CountryRow
{
    // The key for searches by country. Both scans by country stop at the first match, so a second
    // row for the same country would never be reached by them.
    QLocale::Country country;
    // Two upper-case letters. The comparison in rowOfCode is exact, so a row entered in lower case
    // would not be found by the usual upper-case code.
    QString code;
    // Points at a string literal, which lives as long as the program, so nothing has to free it.
    // The text is also the lookup key in the translation files: rewording it here orphans the
    // existing translations of that name until they are updated as well. It is read as UTF-8,
    // which matters for "São Tomé and Príncipe".
    char const* englishName;
};

// Rows 1 to 220 of the table, in table order, with the English name offered for translation.
CountryRow const COUNTRY_ROWS[] = {
    {QLocale::Albania, QStringLiteral("AL"), QT_TRANSLATE_NOOP("QObject", "Albania")},
    {QLocale::Afghanistan, QStringLiteral("AF"), QT_TRANSLATE_NOOP("QObject", "Afghanistan")},
    {QLocale::Algeria, QStringLiteral("DZ"), QT_TRANSLATE_NOOP("QObject", "Algeria")},
    {QLocale::AmericanSamoa, QStringLiteral("AS"), QT_TRANSLATE_NOOP("QObject", "American Samoa")},
    {QLocale::Andorra, QStringLiteral("AD"), QT_TRANSLATE_NOOP("QObject", "Andorra")},
    {QLocale::Angola, QStringLiteral("AO"), QT_TRANSLATE_NOOP("QObject", "Angola")},
    {QLocale::Anguilla, QStringLiteral("AI"), QT_TRANSLATE_NOOP("QObject", "Anguilla")},
    {QLocale::AntiguaAndBarbuda, QStringLiteral("AG"), QT_TRANSLATE_NOOP("QObject", "Antigua and Barbuda")},
    {QLocale::Argentina, QStringLiteral("AR"), QT_TRANSLATE_NOOP("QObject", "Argentina")},
    {QLocale::Armenia, QStringLiteral("AM"), QT_TRANSLATE_NOOP("QObject", "Armenia")},
    {QLocale::Aruba, QStringLiteral("AW"), QT_TRANSLATE_NOOP("QObject", "Aruba")},
    {QLocale::Australia, QStringLiteral("AU"), QT_TRANSLATE_NOOP("QObject", "Australia")},
    {QLocale::Austria, QStringLiteral("AT"), QT_TRANSLATE_NOOP("QObject", "Austria")},
    {QLocale::Azerbaijan, QStringLiteral("AZ"), QT_TRANSLATE_NOOP("QObject", "Azerbaijan")},
    {QLocale::Bahamas, QStringLiteral("BS"), QT_TRANSLATE_NOOP("QObject", "Bahamas")},
    {QLocale::Bahrain, QStringLiteral("BH"), QT_TRANSLATE_NOOP("QObject", "Bahrain")},
    {QLocale::Bangladesh, QStringLiteral("BD"), QT_TRANSLATE_NOOP("QObject", "Bangladesh")},
    {QLocale::Barbados, QStringLiteral("BB"), QT_TRANSLATE_NOOP("QObject", "Barbados")},
    {QLocale::Belarus, QStringLiteral("BY"), QT_TRANSLATE_NOOP("QObject", "Belarus")},
    {QLocale::Belgium, QStringLiteral("BE"), QT_TRANSLATE_NOOP("QObject", "Belgium")},
    {QLocale::Belize, QStringLiteral("BZ"), QT_TRANSLATE_NOOP("QObject", "Belize")},
    {QLocale::Benin, QStringLiteral("BJ"), QT_TRANSLATE_NOOP("QObject", "Benin")},
    {QLocale::Bermuda, QStringLiteral("BM"), QT_TRANSLATE_NOOP("QObject", "Bermuda")},
    {QLocale::Bhutan, QStringLiteral("BT"), QT_TRANSLATE_NOOP("QObject", "Bhutan")},
    {QLocale::Bolivia, QStringLiteral("BO"), QT_TRANSLATE_NOOP("QObject", "Bolivia")},
    {QLocale::BosniaAndHerzegowina, QStringLiteral("BA"), QT_TRANSLATE_NOOP("QObject", "Bosnia and Herzegovina")},
    {QLocale::Botswana, QStringLiteral("BW"), QT_TRANSLATE_NOOP("QObject", "Botswana")},
    {QLocale::Brazil, QStringLiteral("BR"), QT_TRANSLATE_NOOP("QObject", "Brazil")},
    {QLocale::BritishVirginIslands, QStringLiteral("VG"), QT_TRANSLATE_NOOP("QObject", "British Virgin Islands")},
    {QLocale::Brunei, QStringLiteral("BN"), QT_TRANSLATE_NOOP("QObject", "Brunei")},
    {QLocale::Bulgaria, QStringLiteral("BG"), QT_TRANSLATE_NOOP("QObject", "Bulgaria")},
    {QLocale::BurkinaFaso, QStringLiteral("BF"), QT_TRANSLATE_NOOP("QObject", "Burkina Faso")},
    {QLocale::Burundi, QStringLiteral("BI"), QT_TRANSLATE_NOOP("QObject", "Burundi")},
    {QLocale::Cambodia, QStringLiteral("KH"), QT_TRANSLATE_NOOP("QObject", "Cambodia")},
    {QLocale::Cameroon, QStringLiteral("CM"), QT_TRANSLATE_NOOP("QObject", "Cameroon")},
    {QLocale::Canada, QStringLiteral("CA"), QT_TRANSLATE_NOOP("QObject", "Canada")},
    {QLocale::CapeVerde, QStringLiteral("CV"), QT_TRANSLATE_NOOP("QObject", "Cape Verde")},
    {QLocale::CaymanIslands, QStringLiteral("KY"), QT_TRANSLATE_NOOP("QObject", "Cayman Islands")},
    {QLocale::CentralAfricanRepublic, QStringLiteral("CF"), QT_TRANSLATE_NOOP("QObject", "Central African Republic")},
    {QLocale::Chad, QStringLiteral("TD"), QT_TRANSLATE_NOOP("QObject", "Chad")},
    {QLocale::Chile, QStringLiteral("CL"), QT_TRANSLATE_NOOP("QObject", "Chile")},
    {QLocale::China, QStringLiteral("CN"), QT_TRANSLATE_NOOP("QObject", "China")},
    {QLocale::Colombia, QStringLiteral("CO"), QT_TRANSLATE_NOOP("QObject", "Colombia")},
    {QLocale::Comoros, QStringLiteral("KM"), QT_TRANSLATE_NOOP("QObject", "Comoros")},
    {QLocale::CongoBrazzaville, QStringLiteral("CG"), QT_TRANSLATE_NOOP("QObject", "Republic of Congo")},
    {QLocale::CongoKinshasa, QStringLiteral("CD"), QT_TRANSLATE_NOOP("QObject", "Democratic Republic of Congo")},
    {QLocale::CookIslands, QStringLiteral("CK"), QT_TRANSLATE_NOOP("QObject", "Cook Islands")},
    {QLocale::CostaRica, QStringLiteral("CR"), QT_TRANSLATE_NOOP("QObject", "Costa Rica")},
    {QLocale::Croatia, QStringLiteral("HR"), QT_TRANSLATE_NOOP("QObject", "Croatia")},
    {QLocale::Cuba, QStringLiteral("CU"), QT_TRANSLATE_NOOP("QObject", "Cuba")},
    {QLocale::Cyprus, QStringLiteral("CY"), QT_TRANSLATE_NOOP("QObject", "Cyprus")},
    {QLocale::CzechRepublic, QStringLiteral("CZ"), QT_TRANSLATE_NOOP("QObject", "Czech Republic")},
    {QLocale::Denmark, QStringLiteral("DK"), QT_TRANSLATE_NOOP("QObject", "Denmark")},
    {QLocale::Djibouti, QStringLiteral("DJ"), QT_TRANSLATE_NOOP("QObject", "Djibouti")},
    {QLocale::Dominica, QStringLiteral("DM"), QT_TRANSLATE_NOOP("QObject", "Dominica")},
    {QLocale::DominicanRepublic, QStringLiteral("DO"), QT_TRANSLATE_NOOP("QObject", "Dominican Republic")},
    {QLocale::Ecuador, QStringLiteral("EC"), QT_TRANSLATE_NOOP("QObject", "Ecuador")},
    {QLocale::Egypt, QStringLiteral("EG"), QT_TRANSLATE_NOOP("QObject", "Egypt")},
    {QLocale::ElSalvador, QStringLiteral("SV"), QT_TRANSLATE_NOOP("QObject", "El Salvador")},
    {QLocale::EquatorialGuinea, QStringLiteral("GQ"), QT_TRANSLATE_NOOP("QObject", "Equatorial Guinea")},
    {QLocale::Eritrea, QStringLiteral("ER"), QT_TRANSLATE_NOOP("QObject", "Eritrea")},
    {QLocale::Estonia, QStringLiteral("EE"), QT_TRANSLATE_NOOP("QObject", "Estonia")},
    {QLocale::Ethiopia, QStringLiteral("ET"), QT_TRANSLATE_NOOP("QObject", "Ethiopia")},
    {QLocale::FalklandIslands, QStringLiteral("FK"), QT_TRANSLATE_NOOP("QObject", "Falkland Islands")},
    {QLocale::FaroeIslands, QStringLiteral("FO"), QT_TRANSLATE_NOOP("QObject", "Faroe Islands")},
    {QLocale::Fiji, QStringLiteral("FJ"), QT_TRANSLATE_NOOP("QObject", "Fiji")},
    {QLocale::Finland, QStringLiteral("FI"), QT_TRANSLATE_NOOP("QObject", "Finland")},
    {QLocale::France, QStringLiteral("FR"), QT_TRANSLATE_NOOP("QObject", "France")},
    {QLocale::FrenchPolynesia, QStringLiteral("PF"), QT_TRANSLATE_NOOP("QObject", "French Polynesia")},
    {QLocale::Gabon, QStringLiteral("GA"), QT_TRANSLATE_NOOP("QObject", "Gabon")},
    {QLocale::Gambia, QStringLiteral("GM"), QT_TRANSLATE_NOOP("QObject", "Gambia")},
    {QLocale::Georgia, QStringLiteral("GE"), QT_TRANSLATE_NOOP("QObject", "Georgia")},
    {QLocale::Germany, QStringLiteral("DE"), QT_TRANSLATE_NOOP("QObject", "Germany")},
    {QLocale::Ghana, QStringLiteral("GH"), QT_TRANSLATE_NOOP("QObject", "Ghana")},
    {QLocale::Gibraltar, QStringLiteral("GI"), QT_TRANSLATE_NOOP("QObject", "Gibraltar")},
    {QLocale::Greenland, QStringLiteral("GL"), QT_TRANSLATE_NOOP("QObject", "Greenland")},
    {QLocale::Grenada, QStringLiteral("GD"), QT_TRANSLATE_NOOP("QObject", "Grenada")},
    {QLocale::Guam, QStringLiteral("GU"), QT_TRANSLATE_NOOP("QObject", "Guam")},
    {QLocale::Guatemala, QStringLiteral("GT"), QT_TRANSLATE_NOOP("QObject", "Guatemala")},
    {QLocale::Guernsey, QStringLiteral("GG"), QT_TRANSLATE_NOOP("QObject", "Guernsey")},
    {QLocale::Guinea, QStringLiteral("GN"), QT_TRANSLATE_NOOP("QObject", "Guinea")},
    {QLocale::GuineaBissau, QStringLiteral("GW"), QT_TRANSLATE_NOOP("QObject", "Guinea-Bissau")},
    {QLocale::Guyana, QStringLiteral("GY"), QT_TRANSLATE_NOOP("QObject", "Guyana")},
    {QLocale::Haiti, QStringLiteral("HT"), QT_TRANSLATE_NOOP("QObject", "Haiti")},
    {QLocale::Honduras, QStringLiteral("HN"), QT_TRANSLATE_NOOP("QObject", "Honduras")},
    {QLocale::Hungary, QStringLiteral("HU"), QT_TRANSLATE_NOOP("QObject", "Hungary")},
    {QLocale::Iceland, QStringLiteral("IS"), QT_TRANSLATE_NOOP("QObject", "Iceland")},
    {QLocale::India, QStringLiteral("IN"), QT_TRANSLATE_NOOP("QObject", "India")},
    {QLocale::Indonesia, QStringLiteral("ID"), QT_TRANSLATE_NOOP("QObject", "Indonesia")},
    {QLocale::Iran, QStringLiteral("IR"), QT_TRANSLATE_NOOP("QObject", "Iran")},
    {QLocale::Iraq, QStringLiteral("IQ"), QT_TRANSLATE_NOOP("QObject", "Iraq")},
    {QLocale::Ireland, QStringLiteral("IE"), QT_TRANSLATE_NOOP("QObject", "Ireland")},
    {QLocale::IsleOfMan, QStringLiteral("IM"), QT_TRANSLATE_NOOP("QObject", "Isle of Man")},
    {QLocale::Israel, QStringLiteral("IL"), QT_TRANSLATE_NOOP("QObject", "Israel")},
    {QLocale::Italy, QStringLiteral("IT"), QT_TRANSLATE_NOOP("QObject", "Italy")},
    {QLocale::IvoryCoast, QStringLiteral("CI"), QT_TRANSLATE_NOOP("QObject", "Ivory Coast")},
    {QLocale::Jamaica, QStringLiteral("JM"), QT_TRANSLATE_NOOP("QObject", "Jamaica")},
    {QLocale::Japan, QStringLiteral("JP"), QT_TRANSLATE_NOOP("QObject", "Japan")},
    {QLocale::Jersey, QStringLiteral("JE"), QT_TRANSLATE_NOOP("QObject", "Jersey")},
    {QLocale::Jordan, QStringLiteral("JO"), QT_TRANSLATE_NOOP("QObject", "Jordan")},
    {QLocale::Kazakhstan, QStringLiteral("KZ"), QT_TRANSLATE_NOOP("QObject", "Kazakhstan")},
    {QLocale::Kenya, QStringLiteral("KE"), QT_TRANSLATE_NOOP("QObject", "Kenya")},
    {QLocale::Kiribati, QStringLiteral("KI"), QT_TRANSLATE_NOOP("QObject", "Kiribati")},
    {QLocale::SouthKorea, QStringLiteral("KR"), QT_TRANSLATE_NOOP("QObject", "South Korea")},
    {QLocale::NorthKorea, QStringLiteral("KP"), QT_TRANSLATE_NOOP("QObject", "North Korea")},
    {QLocale::Kuwait, QStringLiteral("KW"), QT_TRANSLATE_NOOP("QObject", "Kuwait")},
    {QLocale::Kyrgyzstan, QStringLiteral("KG"), QT_TRANSLATE_NOOP("QObject", "Kyrgyzstan")},
    {QLocale::Laos, QStringLiteral("LA"), QT_TRANSLATE_NOOP("QObject", "Laos")},
    {QLocale::Lebanon, QStringLiteral("LB"), QT_TRANSLATE_NOOP("QObject", "Lebanon")},
    {QLocale::Lesotho, QStringLiteral("LS"), QT_TRANSLATE_NOOP("QObject", "Lesotho")},
    {QLocale::Liberia, QStringLiteral("LR"), QT_TRANSLATE_NOOP("QObject", "Liberia")},
    {QLocale::Libya, QStringLiteral("LY"), QT_TRANSLATE_NOOP("QObject", "Libya")},
    {QLocale::Liechtenstein, QStringLiteral("LI"), QT_TRANSLATE_NOOP("QObject", "Liechtenstein")},
    {QLocale::Luxembourg, QStringLiteral("LU"), QT_TRANSLATE_NOOP("QObject", "Luxembourg")},
    {QLocale::Macedonia, QStringLiteral("MK"), QT_TRANSLATE_NOOP("QObject", "Macedonia")},
    {QLocale::Madagascar, QStringLiteral("MG"), QT_TRANSLATE_NOOP("QObject", "Madagascar")},
    {QLocale::Malawi, QStringLiteral("MW"), QT_TRANSLATE_NOOP("QObject", "Malawi")},
    {QLocale::Malaysia, QStringLiteral("MY"), QT_TRANSLATE_NOOP("QObject", "Malaysia")},
    {QLocale::Maldives, QStringLiteral("MV"), QT_TRANSLATE_NOOP("QObject", "Maldives")},
    {QLocale::Mali, QStringLiteral("ML"), QT_TRANSLATE_NOOP("QObject", "Mali")},
    {QLocale::Malta, QStringLiteral("MT"), QT_TRANSLATE_NOOP("QObject", "Malta")},
    {QLocale::MarshallIslands, QStringLiteral("MH"), QT_TRANSLATE_NOOP("QObject", "Marshall Islands")},
    {QLocale::Martinique, QStringLiteral("MQ"), QT_TRANSLATE_NOOP("QObject", "Martinique")},
    {QLocale::Mauritania, QStringLiteral("MR"), QT_TRANSLATE_NOOP("QObject", "Mauritania")},
    {QLocale::Mauritius, QStringLiteral("MU"), QT_TRANSLATE_NOOP("QObject", "Mauritius")},
    {QLocale::Mexico, QStringLiteral("MX"), QT_TRANSLATE_NOOP("QObject", "Mexico")},
    {QLocale::Micronesia, QStringLiteral("FM"), QT_TRANSLATE_NOOP("QObject", "Micronesia")},
    {QLocale::Moldova, QStringLiteral("MD"), QT_TRANSLATE_NOOP("QObject", "Moldova")},
    {QLocale::Monaco, QStringLiteral("MC"), QT_TRANSLATE_NOOP("QObject", "Monaco")},
    {QLocale::Mongolia, QStringLiteral("MN"), QT_TRANSLATE_NOOP("QObject", "Mongolia")},
    {QLocale::Mozambique, QStringLiteral("MZ"), QT_TRANSLATE_NOOP("QObject", "Mozambique")},
    {QLocale::Montserrat, QStringLiteral("MS"), QT_TRANSLATE_NOOP("QObject", "Montserrat")},
    {QLocale::Morocco, QStringLiteral("MA"), QT_TRANSLATE_NOOP("QObject", "Morocco")},
    {QLocale::Myanmar, QStringLiteral("MM"), QT_TRANSLATE_NOOP("QObject", "Myanmar")},
    {QLocale::Namibia, QStringLiteral("NA"), QT_TRANSLATE_NOOP("QObject", "Namibia")},
    {QLocale::NauruCountry, QStringLiteral("NR"), QT_TRANSLATE_NOOP("QObject", "Nauru")},
    {QLocale::Nepal, QStringLiteral("NP"), QT_TRANSLATE_NOOP("QObject", "Nepal")},
    {QLocale::NewZealand, QStringLiteral("NZ"), QT_TRANSLATE_NOOP("QObject", "New Zealand")},
    {QLocale::Netherlands, QStringLiteral("NL"), QT_TRANSLATE_NOOP("QObject", "Netherlands")},
    {QLocale::Norway, QStringLiteral("NO"), QT_TRANSLATE_NOOP("QObject", "Norway")},
    {QLocale::Nicaragua, QStringLiteral("NI"), QT_TRANSLATE_NOOP("QObject", "Nicaragua")},
    {QLocale::Niger, QStringLiteral("NE"), QT_TRANSLATE_NOOP("QObject", "Niger")},
    {QLocale::Nigeria, QStringLiteral("NG"), QT_TRANSLATE_NOOP("QObject", "Nigeria")},
    {QLocale::Niue, QStringLiteral("NU"), QT_TRANSLATE_NOOP("QObject", "Niue")},
    {QLocale::NorfolkIsland, QStringLiteral("NF"), QT_TRANSLATE_NOOP("QObject", "Norfolk Island")},
    {QLocale::NorthernMarianaIslands, QStringLiteral("MP"), QT_TRANSLATE_NOOP("QObject", "Northern Mariana Islands")},
    {QLocale::Oman, QStringLiteral("OM"), QT_TRANSLATE_NOOP("QObject", "Oman")},
    {QLocale::Pakistan, QStringLiteral("PK"), QT_TRANSLATE_NOOP("QObject", "Pakistan")},
    {QLocale::Palau, QStringLiteral("PW"), QT_TRANSLATE_NOOP("QObject", "Palau")},
    {QLocale::Panama, QStringLiteral("PA"), QT_TRANSLATE_NOOP("QObject", "Panama")},
    {QLocale::PapuaNewGuinea, QStringLiteral("PG"), QT_TRANSLATE_NOOP("QObject", "Papua New Guinea")},
    {QLocale::Paraguay, QStringLiteral("PY"), QT_TRANSLATE_NOOP("QObject", "Paraguay")},
    {QLocale::Peru, QStringLiteral("PE"), QT_TRANSLATE_NOOP("QObject", "Peru")},
    {QLocale::Philippines, QStringLiteral("PH"), QT_TRANSLATE_NOOP("QObject", "Philippines")},
    {QLocale::Pitcairn, QStringLiteral("PN"), QT_TRANSLATE_NOOP("QObject", "Pitcairn")},
    {QLocale::PuertoRico, QStringLiteral("PR"), QT_TRANSLATE_NOOP("QObject", "Puerto Rico")},
    {QLocale::Poland, QStringLiteral("PL"), QT_TRANSLATE_NOOP("QObject", "Poland")},
    {QLocale::Portugal, QStringLiteral("PT"), QT_TRANSLATE_NOOP("QObject", "Portugal")},
    {QLocale::Qatar, QStringLiteral("QA"), QT_TRANSLATE_NOOP("QObject", "Qatar")},
    {QLocale::Romania, QStringLiteral("RO"), QT_TRANSLATE_NOOP("QObject", "Romania")},
    {QLocale::Russia, QStringLiteral("RU"), QT_TRANSLATE_NOOP("QObject", "Russia")},
    {QLocale::Rwanda, QStringLiteral("RW"), QT_TRANSLATE_NOOP("QObject", "Rwanda")},
    {QLocale::SaintHelena, QStringLiteral("SH"), QT_TRANSLATE_NOOP("QObject", "Saint Helena")},
    {QLocale::SaintKittsAndNevis, QStringLiteral("KN"), QT_TRANSLATE_NOOP("QObject", "Saint Kitts and Nevis")},
    {QLocale::SaintLucia, QStringLiteral("LC"), QT_TRANSLATE_NOOP("QObject", "Saint Lucia")},
    {QLocale::SaintPierreAndMiquelon, QStringLiteral("PM"), QT_TRANSLATE_NOOP("QObject", "Saint Pierre and Miquelon")},
    {QLocale::SaintVincentAndTheGrenadines, QStringLiteral("VC"),
        QT_TRANSLATE_NOOP("QObject", "Saint Vincent and Grenadines")},
    {QLocale::Samoa, QStringLiteral("WS"), QT_TRANSLATE_NOOP("QObject", "Samoa")},
    {QLocale::SanMarino, QStringLiteral("SM"), QT_TRANSLATE_NOOP("QObject", "San Marino")},
    {QLocale::SaoTomeAndPrincipe, QStringLiteral("ST"), QT_TRANSLATE_NOOP("QObject", "São Tomé and Príncipe")},
    {QLocale::SaudiArabia, QStringLiteral("SA"), QT_TRANSLATE_NOOP("QObject", "Saudi Arabia")},
    {QLocale::Senegal, QStringLiteral("SN"), QT_TRANSLATE_NOOP("QObject", "Senegal")},
    {QLocale::Serbia, QStringLiteral("RS"), QT_TRANSLATE_NOOP("QObject", "Serbia")},
    {QLocale::Seychelles, QStringLiteral("SC"), QT_TRANSLATE_NOOP("QObject", "Seychelles")},
    {QLocale::SierraLeone, QStringLiteral("SL"), QT_TRANSLATE_NOOP("QObject", "Sierra Leone")},
    {QLocale::Singapore, QStringLiteral("SG"), QT_TRANSLATE_NOOP("QObject", "Singapore")},
    {QLocale::Slovenia, QStringLiteral("SI"), QT_TRANSLATE_NOOP("QObject", "Slovenia")},
    {QLocale::SolomonIslands, QStringLiteral("SB"), QT_TRANSLATE_NOOP("QObject", "Solomon Islands")},
    {QLocale::Somalia, QStringLiteral("SO"), QT_TRANSLATE_NOOP("QObject", "Somalia")},
    {QLocale::SouthAfrica, QStringLiteral("ZA"), QT_TRANSLATE_NOOP("QObject", "South Africa")},
    {QLocale::SouthGeorgiaAndTheSouthSandwichIslands, QStringLiteral("GS"),
        QT_TRANSLATE_NOOP("QObject", "South Georgia and the South Sandwich Islands")},
    {QLocale::Sudan, QStringLiteral("SD"), QT_TRANSLATE_NOOP("QObject", "Sudan")},
    {QLocale::SriLanka, QStringLiteral("LK"), QT_TRANSLATE_NOOP("QObject", "Sri Lanka")},
    {QLocale::Suriname, QStringLiteral("SR"), QT_TRANSLATE_NOOP("QObject", "Suriname")},
    {QLocale::Spain, QStringLiteral("ES"), QT_TRANSLATE_NOOP("QObject", "Spain")},
    {QLocale::Sweden, QStringLiteral("SE"), QT_TRANSLATE_NOOP("QObject", "Sweden")},
    {QLocale::Swaziland, QStringLiteral("SZ"), QT_TRANSLATE_NOOP("QObject", "Swaziland")},
    {QLocale::Syria, QStringLiteral("SY"), QT_TRANSLATE_NOOP("QObject", "Syria")},
    {QLocale::Taiwan, QStringLiteral("TW"), QT_TRANSLATE_NOOP("QObject", "Taiwan")},
    {QLocale::Tajikistan, QStringLiteral("TJ"), QT_TRANSLATE_NOOP("QObject", "Tajikistan")},
    {QLocale::Tanzania, QStringLiteral("TZ"), QT_TRANSLATE_NOOP("QObject", "Tanzania")},
    {QLocale::Thailand, QStringLiteral("TH"), QT_TRANSLATE_NOOP("QObject", "Thailand")},
    {QLocale::Togo, QStringLiteral("TG"), QT_TRANSLATE_NOOP("QObject", "Togo")},
    {QLocale::EastTimor, QStringLiteral("TL"), QT_TRANSLATE_NOOP("QObject", "East Timor")},
    {QLocale::Tonga, QStringLiteral("TO"), QT_TRANSLATE_NOOP("QObject", "Tonga")},
    {QLocale::TrinidadAndTobago, QStringLiteral("TT"), QT_TRANSLATE_NOOP("QObject", "Trinidad and Tobago")},
    {QLocale::Tunisia, QStringLiteral("TN"), QT_TRANSLATE_NOOP("QObject", "Tunisia")},
    {QLocale::Turkey, QStringLiteral("TR"), QT_TRANSLATE_NOOP("QObject", "Turkey")},
    {QLocale::Turkmenistan, QStringLiteral("TM"), QT_TRANSLATE_NOOP("QObject", "Turkmenistan")},
    {QLocale::TurksAndCaicosIslands, QStringLiteral("TC"), QT_TRANSLATE_NOOP("QObject", "Turks and Caicos")},
    {QLocale::TuvaluCountry, QStringLiteral("TV"), QT_TRANSLATE_NOOP("QObject", "Tuvalu")},
    {QLocale::Uganda, QStringLiteral("UG"), QT_TRANSLATE_NOOP("QObject", "Uganda")},
    {QLocale::Ukraine, QStringLiteral("UA"), QT_TRANSLATE_NOOP("QObject", "Ukraine")},
    {QLocale::Uruguay, QStringLiteral("UY"), QT_TRANSLATE_NOOP("QObject", "Uruguay")},
    {QLocale::UnitedKingdom, QStringLiteral("GB"), QT_TRANSLATE_NOOP("QObject", "United Kingdom")},
    {QLocale::UnitedStates, QStringLiteral("US"), QT_TRANSLATE_NOOP("QObject", "United States")},
    {QLocale::Switzerland, QStringLiteral("CH"), QT_TRANSLATE_NOOP("QObject", "Switzerland")},
    {QLocale::UnitedArabEmirates, QStringLiteral("AE"), QT_TRANSLATE_NOOP("QObject", "United Arab Emirates")},
    {QLocale::Greece, QStringLiteral("GR"), QT_TRANSLATE_NOOP("QObject", "Greece")},
    {QLocale::Lithuania, QStringLiteral("LT"), QT_TRANSLATE_NOOP("QObject", "Lithuania")},
    {QLocale::Slovakia, QStringLiteral("SK"), QT_TRANSLATE_NOOP("QObject", "Slovakia")},
    {QLocale::Latvia, QStringLiteral("LV"), QT_TRANSLATE_NOOP("QObject", "Latvia")},
    {QLocale::Uzbekistan, QStringLiteral("UZ"), QT_TRANSLATE_NOOP("QObject", "Uzbekistan")},
    {QLocale::Vanuatu, QStringLiteral("VU"), QT_TRANSLATE_NOOP("QObject", "Vanuatu")},
    {QLocale::Venezuela, QStringLiteral("VE"), QT_TRANSLATE_NOOP("QObject", "Venezuela")},
    {QLocale::Vietnam, QStringLiteral("VN"), QT_TRANSLATE_NOOP("QObject", "Vietnam")},
    {QLocale::WallisAndFutunaIslands, QStringLiteral("WF"), QT_TRANSLATE_NOOP("QObject", "Wallis and Futuna Islands")},
    {QLocale::Yemen, QStringLiteral("YE"), QT_TRANSLATE_NOOP("QObject", "Yemen")},
    {QLocale::Zambia, QStringLiteral("ZM"), QT_TRANSLATE_NOOP("QObject", "Zambia")},
    {QLocale::Zimbabwe, QStringLiteral("ZW"), QT_TRANSLATE_NOOP("QObject", "Zimbabwe")},
};

// Produces the public table by putting the AnyCountry row first and then copying the source rows
// in order, so index i of the result, for i of 1 or more, is COUNTRY_ROWS[i - 1]. Albania, the
// first source row, therefore lands at index 1 and Afghanistan at index 2. It runs once, to
// initialise VALID_COUNTRIES.
QVector<ValidCountry> buildValidCountries()
{
    QVector<ValidCountry> rows;
    // Room for all source rows plus the one for AnyCountry: 220 + 1 = 221 entries, so the appends
    // below never reallocate. The size is derived from the array and follows when a row is added.
    rows.reserve(int(sizeof(COUNTRY_ROWS) / sizeof(COUNTRY_ROWS[0])) + 1);
    // This has to be the first append. getCountryName(code) treats index 0 as "no particular
    // country", and whichever row stood here instead would be shown as "Other".
    rows.append({QLocale::AnyCountry, QString()});
    // Source order is kept as it stands and is not fully alphabetical: Albania precedes
    // Afghanistan, and Greece comes near the end. A binary search by code or name would therefore
    // not work on the result. A row inserted in the middle shifts the index of all rows after it.
    for (CountryRow const& row : COUNTRY_ROWS)
        rows.append({row.country, row.code});
    return rows;
}

// The shared text for "no particular country", used by the name functions for AnyCountry and for
// unknown codes. It is a function and not a constant because a constant would be translated during
// static initialisation, before a translator can be installed, and would then stay in the source
// language.
QString otherText()
{
    // QObject::tr looks the text up in the context "QObject", the same context the country names
    // are marked with, so all these texts sit together in the translation files.
    return QObject::tr("Other");
}

// The index into VALID_COUNTRIES of the first row with exactly that code, -1 when none (an
// empty code finds row 0).
int rowOfCode(QString const& code)
{
    // A linear scan is enough for a table of 221 short codes, and it needs no particular row
    // order. Starting at 0 includes the AnyCountry row, which is why an empty code yields 0 and
    // not -1.
    for (int i = 0; i < VALID_COUNTRIES.size(); ++i) {
        // QString's equality is case-sensitive and does not trim: "AL" finds row 1, while "al" and
        // "AL " find nothing. A null and an empty string compare equal, so either of them matches
        // the null code of row 0.
        if (VALID_COUNTRIES[i].code == code)
            return i;
    }
    // Callers must test for this before indexing, since -1 is not a valid position in the vector.
    return -1;
}

} // namespace

// Must stay below COUNTRY_ROWS. Both are initialised at run time, and within one source file that
// happens in order of definition; placed above, this would copy rows whose strings are not yet
// constructed. Across source files the order is not fixed, so the initialiser of a global object
// elsewhere must not read this table or call the lookups that depend on it.
QVector<ValidCountry> const VALID_COUNTRIES = buildValidCountries();

// Turns the code into a row and lets QLocale name that row's country. The table's englishName is
// not used here, so the result can be worded differently from getTranslatedCountryName for the
// same code, and it does not pass through the translator. Only the "Other" fallback is translated.
QString getCountryName(QString const& code)
{
    int const row = rowOfCode(code);
    // One test covers two cases: -1 for a code that is not in the table and 0 for an empty code.
    // Both must leave here, the first because it cannot be used as an index and the second because
    // AnyCountry has no country name to show.
    if (row <= 0)
        return otherText();
    // The row is at least 1 at this point, so the index is valid and the country is a real one.
    // For "AL" the row is 1 and the name is QLocale's for Albania.
    return QLocale::countryToString(VALID_COUNTRIES[row].country);
}

// Does not consult the table at all, so it also names countries that have no row, such as
// QLocale::Montenegro. Such a country has a name here but no code from getCountryCode.
QString getCountryName(QLocale::Country const& country)
{
    // Handled before QLocale is asked, so that this overload and the one taking a code agree on
    // the text for "no particular country".
    if (country == QLocale::AnyCountry)
        return otherText();
    return QLocale::countryToString(country);
}

// The inverse of getCountryFromCode for each country in the table: Albania gives "AL", and "AL"
// gives Albania again. A country without a row does not survive the round trip, because its null
// code maps back to AnyCountry.
QString getCountryCode(QLocale::Country const& country)
{
    // The scan includes row 0, so AnyCountry is found at once and returns that row's null code. It
    // needs no branch of its own.
    for (ValidCountry const& row : VALID_COUNTRIES) {
        if (row.country == country)
            return row.code;
    }
    // The same value that AnyCountry yields, so a caller cannot tell from the result alone whether
    // the country was unset or merely has no row. Code that must distinguish the two has to
    // compare the country with AnyCountry first.
    return QString();
}

// Never fails: whatever the string holds, the result is a usable enum value. Because an unknown
// code and an empty one both become AnyCountry, a caller that stores only the country loses the
// original text of an unrecognised code.
QLocale::Country getCountryFromCode(QString const& code)
{
    int const row = rowOfCode(code);
    // Only a negative row needs the fallback. Row 0 may be indexed, since its country is
    // AnyCountry already, so empty input and unknown input meet in the same result by different
    // ways. Compare getCountryName(code), which has to exclude row 0 as well.
    return row < 0 ? QLocale::AnyCountry : VALID_COUNTRIES[row].country;
}

// Works in two steps, from code to country and from country to name, so the choice of name is made
// in one place. "AL" becomes Albania and then the translation of "Albania", while "XX" becomes
// AnyCountry and then "Other".
QString getTranslatedCountryName(QString const& code)
{
    // The argument is a QLocale::Country, so this selects the other overload and does not recurse.
    return getTranslatedCountryName(getCountryFromCode(code));
}

// Searches the source rows and not VALID_COUNTRIES, because only they carry the English name that
// serves as the translation key. The lookup happens on every call, so a later change of translator
// takes effect the next time a name is requested.
QString getTranslatedCountryName(QLocale::Country const& country)
{
    // COUNTRY_ROWS has no row for AnyCountry; that one exists only in VALID_COUNTRIES. Without
    // this branch the scan would find nothing and the final fallback would show QLocale's own text
    // in place of "Other".
    if (country == QLocale::AnyCountry)
        return otherText();
    for (CountryRow const& row : COUNTRY_ROWS) {
        // The context has to equal the one given to QT_TRANSLATE_NOOP in the table. That macro
        // only marks the literal for extraction and leaves it unchanged; the translation itself
        // happens here. With no matching entry, translate returns the English name, so the result
        // is still readable.
        if (row.country == country)
            return QCoreApplication::translate("QObject", row.englishName);
    }
    // Reached by countries without a row, for instance QLocale::Montenegro. There is no marked
    // source text for them, so the name comes back as QLocale words it, without going through the
    // translator.
    return QLocale::countryToString(country);
}
