# The floors of the source tree (README, "Layout"): the one table that every layout check reads.
# CMake checks every target's link list against it when the build is configured
# (vantrel_check_floors below), scripts/check-floors checks every include, every name a file uses
# and the README's tables against it, before any build.
#
# vantrel_floor(FLOOR FOLDER LIBRARIES...): the folder FOLDER (with its sub-folders that have no
# line of their own) stands on floor FLOOR and is built into LIBRARIES, each made by
# vantrel_folder_library. A folder uses only itself and folders on a lower floor.
#
# vantrel_library_folder(FOLDER USES FOLDERS...): a folder of the loadable libraries, which uses
# only itself and the FOLDERS named. No library uses another.
#
# vantrel_handles(FOLDER CLASSES...): classes of a higher floor or of a library that FOLDER
# declares and passes on only as pointers, never looking inside (the records that cross to the
# libraries name the objects a library works on so); every folder that may use FOLDER may name
# them too. Any other name a folder uses is defined on its floor or below (scripts/check-floors).
#
# Only the lines that start with one of these names are read, one line each.

vantrel_floor(1 platform vplatform vreport)
vantrel_floor(1 model vmodel)
vantrel_floor(2 analysis/math vtracemath)
vantrel_floor(2 app/base vappbase vappbase_qt)
vantrel_floor(3 host/abi vhostabi)
vantrel_floor(3 view vview vview_qt)
vantrel_floor(4 host/modules vmodules vmodules_qt)
vantrel_floor(4 analysis/events vevents vevents_qt)
vantrel_floor(4 analysis/report vtracereport vtracereport_qt)
vantrel_floor(4 analysis/export vexport)
vantrel_floor(5 host/device vdevice)
vantrel_floor(5 analysis/batch vbatch vbatch_qt)
vantrel_floor(5 app/dialogs vdialogs vdialogs_qt)
vantrel_floor(6 host/forms vforms vforms_qt)
vantrel_floor(7 app vapp vapp_qt)

vantrel_library_folder(libs/automat USES model platform host/abi analysis/math)
vantrel_library_folder(libs/links/common USES model platform host/abi)
vantrel_library_folder(libs/links/kalocom USES libs/links/common host/abi model platform)
vantrel_library_folder(libs/links/kalotcp USES libs/links/common host/abi model platform)
vantrel_library_folder(libs/links/kalotcpch USES libs/links/common host/abi model platform)
vantrel_library_folder(libs/links/kalousb USES libs/links/common host/abi model platform)
vantrel_library_folder(libs/korvane USES libs/links/common host/abi model platform)
vantrel_library_folder(libs/melidra USES model platform app/base host/abi)

# The device object a utility library is given, and the measurement library's device object.
vantrel_handles(host/abi TOTDR TRelmoPlus)
# The report builder the module host holds, made and deleted through the factory its maker gives.
vantrel_handles(host/modules TModulePrint)
