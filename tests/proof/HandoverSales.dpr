program Sales;

{ The user's program in the scenarios of the handover to the safe update
  program. Both versions record what they were started with
  (ProofCommandLine). Version 1 then does what the safe check does once the
  user has answered OK: it starts Update.exe beside it with a handle of its own
  process and its own arguments,
    "<folder>\Update.exe" /PELIMAR-WAIT=<handle><the rest after its name>
  (a blank put in front of that rest when it has none), and takes two seconds
  to end (PELIMAR_PROOF_LINGER_MS milliseconds when set), recording
  "Sales version 1 ends" last.
  PELIMAR_PROOF_HANDOVER=none starts it as an older build's check does, with
  no command line; PELIMAR_PROOF_HANDOVER=unquoted as Windows then does it:
  with the update program's path, unquoted, as its command line (Wine quotes
  it). }

uses
  Windows, SysUtils, ProofLog, ProofCommandLine;

{$IFNDEF SALES_V2}
procedure StartUpdateProgram;
var
  UpdatePath, CommandLine, Rest, Handover: string;
  Line: PChar;
  Own: THandle;
  StartupInfo: TStartupInfo;
  ProcessInfo: TProcessInformation;
begin
  UpdatePath := ExtractFilePath(ParamStr(0)) + 'Update.exe';
  Handover := EnvironmentValue('PELIMAR_PROOF_HANDOVER');
  if Handover = 'unquoted' then
    CommandLine := UpdatePath
  else
  begin
    DuplicateHandle(GetCurrentProcess, GetCurrentProcess, GetCurrentProcess, @Own, SYNCHRONIZE, True, 0);
    Rest := AfterProgramName;
    if (Rest <> '') and (Rest[1] <> ' ') then
      Rest := ' ' + Rest;
    CommandLine := '"' + UpdatePath + '" /PELIMAR-WAIT=' + IntToStr(Own) + Rest;
  end;
  UniqueString(CommandLine);
  Line := PChar(CommandLine);
  if Handover = 'none' then
    Line := nil;
  FillChar(StartupInfo, SizeOf(StartupInfo), 0);
  StartupInfo.cb := SizeOf(StartupInfo);
  if not CreateProcess(PChar(UpdatePath), Line, nil, nil, True, DETACHED_PROCESS, nil, nil,
      StartupInfo, ProcessInfo) then
    ProofRecord('Sales version 1 could not start Update.exe: ' + SysErrorMessage(GetLastError));
end;
{$ENDIF}

begin
{$IFDEF SALES_V2}
  RecordCommandLine('Sales version 2');
{$ELSE}
  RecordCommandLine('Sales version 1');
  StartUpdateProgram;
  Sleep(StrToIntDef(EnvironmentValue('PELIMAR_PROOF_LINGER_MS'), 2000));
  ProofRecord('Sales version 1 ends');
{$ENDIF}
end.
