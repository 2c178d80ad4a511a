unit System.SysUtils;

{ Stands in for the scoped name of the SysUtils unit (Delphi XE2 and later) in
  the proof programs: it passes on what the generated code uses to Free
  Pascal's SysUtils unit. }

interface

uses
  SysUtils;

type
  TSearchRec = SysUtils.TSearchRec;

const
  faAnyFile = SysUtils.faAnyFile;

function FileAge(const FileName: string): Longint;
function ExtractFilePath(const FileName: string): string;
function DeleteFile(const FileName: string): Boolean;
function FileExists(const FileName: string): Boolean;
function FindFirst(const Path: string; Attr: Longint; out Rslt: TSearchRec): Longint;
procedure FindClose(var F: TSearchRec);
function Trim(const S: string): string;

{ What the safe update program uses besides, declared as Delphi XE2 declares it. }
function FindNext(var F: TSearchRec): Integer;
function IntToStr(Value: Integer): string; overload;
function StrToIntDef(const S: string; Default: Integer): Integer;
function ExtractFileExt(const FileName: string): string;
function CompareText(const S1, S2: string): Integer;
function SysErrorMessage(ErrorCode: Cardinal): string;

{ What the safe check uses besides: the process id and a handle's value, which
  XE2 formats through the Int64 overload. }
function IntToStr(Value: Int64): string; overload;

implementation

function FileAge(const FileName: string): Longint;
begin
  Result := SysUtils.FileAge(FileName);
end;

function ExtractFilePath(const FileName: string): string;
begin
  Result := SysUtils.ExtractFilePath(FileName);
end;

function DeleteFile(const FileName: string): Boolean;
begin
  Result := SysUtils.DeleteFile(FileName);
end;

function FileExists(const FileName: string): Boolean;
begin
  Result := SysUtils.FileExists(FileName);
end;

function FindFirst(const Path: string; Attr: Longint; out Rslt: TSearchRec): Longint;
begin
  Result := SysUtils.FindFirst(Path, Attr, Rslt);
end;

procedure FindClose(var F: TSearchRec);
begin
  SysUtils.FindClose(F);
end;

function Trim(const S: string): string;
begin
  Result := SysUtils.Trim(S);
end;

function FindNext(var F: TSearchRec): Integer;
begin
  Result := SysUtils.FindNext(F);
end;

function IntToStr(Value: Integer): string; overload;
begin
  Result := SysUtils.IntToStr(Value);
end;

function StrToIntDef(const S: string; Default: Integer): Integer;
begin
  Result := SysUtils.StrToIntDef(S, Default);
end;

function ExtractFileExt(const FileName: string): string;
begin
  Result := SysUtils.ExtractFileExt(FileName);
end;

function CompareText(const S1, S2: string): Integer;
begin
  Result := SysUtils.CompareText(S1, S2);
end;

function SysErrorMessage(ErrorCode: Cardinal): string;
begin
  Result := SysUtils.SysErrorMessage(ErrorCode);
end;

function IntToStr(Value: Int64): string; overload;
begin
  Result := SysUtils.IntToStr(Value);
end;

end.
