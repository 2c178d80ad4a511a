unit Vcl.Forms;

{ Stands in for the scoped name of the window framework's Forms unit (Delphi
  XE2 and later) in the proof programs: the same Application as Forms.pas. }

interface

uses
  Forms;

type
  TApplication = Forms.TApplication;

var
  Application: TApplication absolute Forms.Application;

implementation

end.
