unit Forms;

{ Stands in for the window framework's Forms unit in the proof programs. It
  creates no window: Run returns at once, and MessageBox records its caption
  and text in the proof log and answers from PELIMAR_PROOF_ANSWER: a comma
  separated list of "OK" and "Cancel", the n-th entry for the program's n-th
  OK/Cancel box, the last entry for any box beyond. A box with only an OK
  button is answered OK. PELIMAR_PROOF_DELETE_AFTER_ANSWER names a file to
  delete once the answer is given, which lets a scenario change the network
  folder between the question and what follows it. }

interface

type
  TApplication = class
  public
    procedure Initialize;
    procedure Run;
    function MessageBox(Text, Caption: PChar; Flags: Longint = 0): Integer;
  end;

var
  Application: TApplication;

implementation

uses
  Windows, ProofLog;

procedure TApplication.Initialize;
begin
end;

procedure TApplication.Run;
begin
end;

var
  QuestionsAsked: Integer = 0;

{ The Index-th entry (1-based) of the comma separated Script, or its last entry. }
function ScriptedAnswer(const Script: string; Index: Integer): string;
var
  Rest: string;
  Comma: Integer;
begin
  Rest := Script;
  Result := '';
  repeat
    Comma := Pos(',', Rest);
    if Comma = 0 then
    begin
      Result := Rest;
      Exit;
    end;
    Result := Copy(Rest, 1, Comma - 1);
    Delete(Rest, 1, Comma);
    Dec(Index);
  until Index = 0;
end;

function TApplication.MessageBox(Text, Caption: PChar; Flags: Longint): Integer;
var
  Answer, DoomedFile: string;
begin
  if (Flags and MB_TYPEMASK) = MB_OK then
    Answer := 'OK'
  else
  begin
    Inc(QuestionsAsked);
    Answer := ScriptedAnswer(EnvironmentValue('PELIMAR_PROOF_ANSWER'), QuestionsAsked);
    if (Answer <> 'OK') and (Answer <> 'Cancel') then
      Answer := 'Cancel (no answer scripted)';
  end;
  ProofRecord('box "' + string(Caption) + '" "' + string(Text) + '" -> ' + Answer);
  if Answer = 'OK' then
    Result := IDOK
  else
    Result := IDCANCEL;
  DoomedFile := EnvironmentValue('PELIMAR_PROOF_DELETE_AFTER_ANSWER');
  if DoomedFile <> '' then
    DeleteFileA(PChar(DoomedFile));
end;

initialization
  Application := TApplication.Create;
finalization
  Application.Free;
end.
