# The tests that take minutes (trials that kill a writer at every write,
# randomised trees checked after every change, fuzzing, whole window tables)
# start first, so that none of them is left to run alone at the end of a
# parallel run. Each name's figure is its share of the run in seconds, as a
# run on a loaded machine measured it; a name not (or no longer) among the
# tests is passed over.
foreach(entry IN ITEMS
    "Kinds/CrashTrial.AKeyedStatementOnThreeKeyFilesWhoseWritesFailFromThereOnAnswersTheTruth/BtreeVersion2=1390"
    "Kinds/CrashTrial.AKeyedStatementOnThreeKeyFilesWhoseWriteFailsOnceAnswersTheTruth/BtreeVersion2=1300"
    "Kinds/CrashTrial.AKeyedStatementOnTwoKeyFilesWhoseWriteFailsOnceAnswersTheTruth/BtreeVersion2=1000"
    "Kinds/CrashTrial.AKeyedStatementOnThreeKeyFilesWhoseWritesFailFromThereOnAnswersTheTruth/Isam=1000"
    "Kinds/CrashTrial.AKeyedStatementOnTwoKeyFilesWhoseWriteFailsOnceAnswersTheTruth/Isam=870"
    "Kinds/CrashTrial.AKeyedStatementOnTwoKeyFilesWhoseWritesFailFromThereOnAnswersTheTruth/Isam=790"
    "Kinds/CrashTrial.AKeyedStatementOnThreeKeyFilesWhoseWriteFailsOnceAnswersTheTruth/Isam=700"
    "Kinds/CrashTrial.ARewriteThroughTheSecondKeyFileAloneStandsWhenTheFirstIsOpened/BtreeVersion2=650"
    "Kinds/CrashTrial.ARewriteThroughTheSecondKeyFileAloneStandsWhenTheFirstIsOpened/Isam=650"
    "Kinds/CrashTrial.AKeyedStatementOnTwoKeyFilesWhoseWritesFailFromThereOnAnswersTheTruth/BtreeVersion2=600"
    "Kinds/CrashTrial.AKeyedStatementOnThreeKeyFilesWhoseWriteFailsOnceAnswersTheTruth/BtreeVersion1=460"
    "Kinds/CrashTrial.AKeyedStatementKilledAtEachOfItsWritesLeavesTheOldRecordOrTheNew/BtreeVersion2=460"
    "Kinds/CrashTrial.AKeyedStatementOnTwoKeyFilesKilledAtEachOfItsWritesLeavesTheOldRecordOrTheNewInBoth/BtreeVersion2=435"
    "Kinds/CrashTrial.AKeyedStatementOnTwoKeyFilesKilledAtEachOfItsWritesLeavesTheOldRecordOrTheNewInBoth/Isam=400"
    "Kinds/CrashTrial.AKeyedStatementOnThreeKeyFilesWhoseWritesFailFromThereOnAnswersTheTruth/BtreeVersion1=400"
    "Kinds/CrashTrial.AKeyedStatementOnTwoKeyFilesWhoseWritesFailFromThereOnAnswersTheTruth/BtreeVersion1=360"
    "Kinds/CrashTrial.AKeyedStatementOnTwoKeyFilesWhoseWriteFailsOnceAnswersTheTruth/BtreeVersion1=330"
    "Kinds/CrashTrial.AKeyedStatementWhoseWritesFailFromThereOnAnswersTheTruth/BtreeVersion2=330"
    "Kinds/CrashTrial.AKeyFileKilledUnderOneNameIsRolledBackWhenOpenedUnderTheOther/BtreeVersion2=325"
    "Robustness.DamagedProgramFilesEndTheSessionCleanly=320"
    "Kinds/CrashTrial.AKeyedStatementKilledAtEachOfItsWritesLeavesTheOldRecordOrTheNew/Isam=320"
    "Kinds/CrashTrial.AKeyedStatementOnTwoKeyFilesKilledAtEachOfItsWritesLeavesTheOldRecordOrTheNewInBoth/BtreeVersion1=320"
    "Kinds/CrashTrial.AKeyedStatementWhoseWriteFailsOnceAnswersTheTruth/BtreeVersion2=305"
    "Kinds/CrashTrial.AKeyFileKilledUnderOneNameIsRolledBackWhenOpenedUnderTheOther/Isam=245"
    "Btree2Random.KeyOf1ByteFromAFullDepthThreeTree=240"
    "OperandForms.ComparisonsInNestedOperands=250"
    "OperandForms.SubstringLists=220"
    "RunCommand.WithoutADisplayAnInteractiveStartEndsAndTheBatchFormRuns=210"
    "UtilityFromProgram.VerifyFailsEveryVersion2IndexThatAKeyedScanFindsDamaged=210"
    "DllFunction.OnlyReturnsFrom320To449AndResultWordsFrom100To9999AreErrors=210"
    "Robustness.MalformedProgramsEndInAnErrorNumber=210"
    "Kinds/CrashTrial.AKeyedStatementWhoseWritesFailFromThereOnAnswersTheTruth/Isam=215"
    "KeyedFileFuzz.DamagedHeadersAndNodesEndInErrorsNotCrashes=210"
    "Kinds/CrashTrial.AKeyedStatementWhoseWriteFailsOnceAnswersTheTruth/Isam=210"
    "Kinds/CrashTrial.ARewriteThroughTheSecondKeyFileAloneStandsWhenTheFirstIsOpened/BtreeVersion1=210"
    "Kinds/KeyedLinked.AStatementKilledAtEachOfItsWritesLeavesTheLinksWhole/BtreeVersion2=210"
    "Kinds/CrashTrial.EveryReturnedWriteSurvivesAKill/Isam=170"
    "IndexCommand.AKilledReplaceLeavesTheOldOrTheNewIndex=155"
    "Kinds/CrashTrial.ARollbackKilledHalfwayIsRolledBackAgain/BtreeVersion2=154"
    "RecordStatementsDeathTest.ABrokenPositionStateIsCaught=144"
    "Kinds/CrashTrial.EveryReturnedWriteSurvivesAKill/BtreeVersion2=142"
    "ControlTable.EachKindByItsKeysAndClicksWithTheGuiOn=142"
    "ControlTable.EachKindByItsKeysAndClicksWithTheGuiOn/WindowManager=142"
    "Kinds/CrashTrial.OneSharedWriterKilledWhileTheOtherGoesOn/BtreeVersion2=123"
    "Kinds/CrashTrial.OneSharedWriterKilledWhileTheOtherGoesOn/Isam=115"
    "Kinds/CrashTrial.AKeyedStatementKilledAtEachOfItsWritesLeavesTheOldRecordOrTheNew/BtreeVersion1=110"
    "QkShare.ShareMatrixAcrossProcesses=104"
    "Renum.LargeProgramsHaveNoFixedLimits=98"
    "ConfigReader.MutatedConfigurationFilesEndInErrorsNotCrashes=92"
    "Btree2Random.KeyOf10BytesFromAFullDepthThreeTree=89"
    "ControlTable.EachKindByItsKeysAndClicksWithTheGuiOff=85"
    "Kinds/CrashTrial.ARollbackKilledHalfwayIsRolledBackAgain/Isam=85"
    "Kinds/CrashTrial.OneSharedWriterKilledWhileTheOtherGoesOn/BtreeVersion1=66"
    "Isam.RandomisedAgainstAnOrderedSet=63"
    "IndexTest.BuildsEveryKindInKeyOrderFromSeveralRuns=58"
    "CrashTrial.AJournalThatCannotBeUsedFailsTheOpenAndStays=53"
    "HelpViewer.DamagedFilesEndInErrorsNotCrashes=51"
    "Kinds/CrashTrial.ARollbackKilledHalfwayIsRolledBackAgain/BtreeVersion1=51"
    "Kinds/CrashTrial.AJournalIsRolledBackInACopyOfTheFolder/BtreeVersion2=48"
    "Kinds/CrashTrial.AJournalWithItsFirstBytesZeroedFailsTheOpenUnlessTheKeyFileShowsNoChange/BtreeVersion2=48"
    "TypedKeys.ReachTheKeyQueueFromRealControlsOnADisplayOfTheirOwn=47"
    "CommandSessionDeathTest.ABrokenLoopStateIsCaught=47"
    "Kinds/CrashTrial.AKeyFileKilledUnderOneNameIsRolledBackWhenOpenedUnderTheOther/BtreeVersion1=40")
  string(FIND "${entry}" "=" at REVERSE)
  string(SUBSTRING "${entry}" 0 ${at} name)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${entry}" ${from} -1 cost)
  # A value-parameterized test is known to CTest by its name and the
  # parameter's index as GoogleTest lists them ("  # GetParam() = 1"): the
  # properties go to whichever of those names there is.
  foreach(suffix IN ITEMS "" "  # GetParam() = 0" "  # GetParam() = 1" "  # GetParam() = 2" "  # GetParam() = 3")
    set_tests_properties("${name}${suffix}" PROPERTIES COST ${cost})
    # A trial that takes minutes alone takes several times as long beside a
    # full parallel run: its limit follows its cost.
    if(cost GREATER 200)
      math(EXPR limit "${cost} * 4")
      set_tests_properties("${name}${suffix}" PROPERTIES TIMEOUT ${limit})
    endif()
  endforeach()
endforeach()
