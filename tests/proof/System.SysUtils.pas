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

end.
