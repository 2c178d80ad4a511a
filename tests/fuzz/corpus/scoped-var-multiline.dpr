program Sales;

uses
  FastMM4,
  Vcl.Forms,
  Main in 'Main.pas' {MainForm};

{$R *.RES}
var
  X: Integer;

begin
  S := '''
    end.
    ''';
  Application.Run;
end.
